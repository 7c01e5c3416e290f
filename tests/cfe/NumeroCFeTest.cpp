/*
 * Checks, from one table, that NumeroCFe::leDecimal and leInteiro accept only plain layout numbers
 * and return nullopt for everything else. The rows show that decimals may carry a sign and
 * surrounding blanks but need digits on both sides of the point. Integers take no sign or point
 * and at most nine digits.
 */
#include "sat/cfe/NumeroCFe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// A nullopt expectation means the reader must reject the text.
struct Leitura {
    const char16_t* texto;
    std::optional<double> decimal;
    std::optional<int> inteiro;
};

// Prints the input text in quotes so that a failing row can be identified.
void PrintTo(const Leitura& l, std::ostream* os)
{
    *os << '"' << QString::fromUtf16(l.texto).toStdString() << '"';
}

class NumeroCFeLeitura : public testing::TestWithParam<Leitura>
{
};

TEST_P(NumeroCFeLeitura, ReadsOnlyWhatTheLayoutWrites)
{
    const QString texto = QString::fromUtf16(GetParam().texto);
    EXPECT_EQ(NumeroCFe::leDecimal(texto), GetParam().decimal);
    EXPECT_EQ(NumeroCFe::leInteiro(texto), GetParam().inteiro);
}

// "1234567890" is rejected as an integer even though it fits in an int, so the limit is on digit
// count. Exponents, hex, inf, nan, comma decimals and inner blanks are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Numeros, NumeroCFeLeitura,
    testing::Values(
        Leitura{u"123", 123.0, 123}, Leitura{u"002", 2.0, 2},
        Leitura{u" 0.0600\t", 0.06, std::nullopt}, Leitura{u"-1.5", -1.5, std::nullopt},
        Leitura{u"+2.25", 2.25, std::nullopt}, Leitura{u"-7", -7.0, std::nullopt},
        Leitura{u"123456789", 123456789.0, 123456789},
        Leitura{u"1234567890", 1234567890.0, std::nullopt},
        Leitura{u"", std::nullopt, std::nullopt}, Leitura{u"   ", std::nullopt, std::nullopt},
        Leitura{u"+", std::nullopt, std::nullopt}, Leitura{u"-.5", std::nullopt, std::nullopt},
        Leitura{u".5", std::nullopt, std::nullopt}, Leitura{u"1.", std::nullopt, std::nullopt},
        Leitura{u"1.2.3", std::nullopt, std::nullopt}, Leitura{u"1,5", std::nullopt, std::nullopt},
        Leitura{u"1 5", std::nullopt, std::nullopt}, Leitura{u"2e3", std::nullopt, std::nullopt},
        Leitura{u"0x1A", std::nullopt, std::nullopt}, Leitura{u"inf", std::nullopt, std::nullopt},
        Leitura{u"nan", std::nullopt, std::nullopt}, Leitura{u"+-1", std::nullopt, std::nullopt},
        // Digits of other scripts are not the layout's.
        Leitura{u"\u0661\u0662", std::nullopt, std::nullopt},
        Leitura{u"\uFF11", std::nullopt, std::nullopt}));

} // namespace
