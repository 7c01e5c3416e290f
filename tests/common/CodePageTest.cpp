/*
 * Checks CodePage's conversion between QString and the single-byte Windows code page 1252, in both
 * directions. Characters the page lacks become one '?' each, with a surrogate pair or a lone
 * surrogate counting as one character. Every byte must survive decoding and encoding again, and
 * representa must agree exactly with what survives a round trip.
 */
#include "common/CodePage.h"

#include <gtest/gtest.h>

namespace
{

TEST(CodePage, PortugueseLettersAndWindowsExtrasRoundTrip)
{
    const QString texto = QStringLiteral("AÇÃO é ótimo – “aspas” € ™ œ");
    const QByteArray bytes = CodePage::paraCp1252(texto);
    // The literal is split after \x93 because 'a' is a hex digit and would otherwise extend that
    // escape.
    EXPECT_EQ(bytes, QByteArray("A\xC7\xC3O \xE9 \xF3timo \x96 \x93"
                                "aspas\x94 \x80 \x99 \x9C"));
    EXPECT_EQ(CodePage::deCp1252(bytes), texto);
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // Each character the page lacks gives one '?': two for the two ideographs, one for the omega,
    // and one for the emoji even though it occupies two UTF-16 units.
    EXPECT_EQ(CodePage::paraCp1252(QStringLiteral("日本 Ωx 😀")), QByteArray("?? ?x ?"));
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(static_cast<char>(b));
    // Decoding all 256 byte values and encoding them again must give the same bytes back.
    EXPECT_EQ(CodePage::paraCp1252(CodePage::deCp1252(todos)), todos);
}

TEST(CodePage, ALoneSurrogateBecomesOneQuestionMark)
{
    QString texto = QStringLiteral("a");
    // A high surrogate followed by 'b', then a low surrogate at the end: neither has a partner, so
    // each gives its own '?'.
    texto.append(QChar(char16_t(0xD83D)));
    texto.append(u'b');
    texto.append(QChar(char16_t(0xDE00)));
    EXPECT_EQ(CodePage::paraCp1252(texto), QByteArray("a?b?"));
}

TEST(CodePage, SaysWhichCharactersTheCodePageHolds)
{
    const struct {
        char32_t c;
        bool representado;
    } casos[] = {{U'A', true},     {U'\n', true},   {0xE9, true},   {0xFF, true},
                 {0x20AC, true},   {0x2122, true},  {0x0178, true}, {0x81, true},
                 {0x9D, true},     {0x80, false},   {0x9F, false},  {0x03A9, false},
                 {0x1F600, false}, {0xD800, false}, {0xFFFD, false}};
    for (const auto& caso : casos) {
        // Traces the code point in hex so that a failing row can be identified.
        SCOPED_TRACE(QString::number(quint32(caso.c), 16).toStdString());
        EXPECT_EQ(CodePage::representa(caso.c), caso.representado);
    }
}

TEST(CodePage, AHeldCharacterIsExactlyOneThatSurvivesTheRoundTrip)
{
    // Checks every code point of the basic plane, skipping surrogates because one on its own
    // cannot form a valid one-character string; ASSERT stops at the first mismatch instead of
    // reporting thousands.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString letra{QChar(char16_t(c))};
        ASSERT_EQ(CodePage::representa(c), CodePage::deCp1252(CodePage::paraCp1252(letra)) == letra)
            << std::hex << quint32(c);
    }
}

} // namespace
