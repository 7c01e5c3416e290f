/*
 * Checks Regional: reading numbers written with either a decimal comma or a point, and writing
 * numbers with a comma and dates with the day first.
 */
#include "common/Regional.h"

#include <gtest/gtest.h>

namespace
{

TEST(Regional, ReadsDecimalCommaAndPoint)
{
    struct Caso {
        const char* texto;
        double valor;
        bool ok;
    };
    // Surrounding spaces are trimmed. Empty text, letters and a second separator are all rejected
    // with 0.0 and ok false.
    const Caso casos[] = {{"0,07", 0.07, true}, {"0.08", 0.08, true}, {" 12,5 ", 12.5, true},
                          {"0", 0.0, true},     {"", 0.0, false},     {"abc", 0.0, false},
                          {"1,2,3", 0.0, false}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.texto);
        // ok starts as the opposite of the expected result, so the check passes only if lerNumero
        // actually writes it.
        bool ok = !caso.ok;
        EXPECT_DOUBLE_EQ(Regional::lerNumero(QString::fromUtf8(caso.texto), &ok), caso.valor)
            << caso.texto;
        EXPECT_EQ(ok, caso.ok) << caso.texto;
    }
}

TEST(Regional, WritesDecimalCommaAndDayFirstDates)
{
    // Three decimals pad 1.5 out to "1,500".
    EXPECT_EQ(Regional::formataNumero(1.5, 3), QStringLiteral("1,500"));
    EXPECT_EQ(Regional::formataData(QDate(2026, 3, 7)), QStringLiteral("07/03/2026"));
    EXPECT_EQ(Regional::formataDataHora(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 1))),
              QStringLiteral("07/03/2026 09:05:01"));
}

} // namespace
