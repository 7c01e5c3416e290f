#include "common/CodePage.h"

#include <gtest/gtest.h>

namespace
{

TEST(CodePage, PortugueseLettersAndWindowsExtrasRoundTrip)
{
    const QString texto = QStringLiteral("AÇÃO é ótimo – “aspas” € ™ œ");
    const QByteArray bytes = CodePage::paraCp1252(texto);
    EXPECT_EQ(bytes, QByteArray("A\xC7\xC3O \xE9 \xF3timo \x96 \x93"
                                "aspas\x94 \x80 \x99 \x9C"));
    EXPECT_EQ(CodePage::deCp1252(bytes), texto);
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(CodePage::paraCp1252(QStringLiteral("日本 Ωx 😀")), QByteArray("?? ?x ?"));
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(static_cast<char>(b));
    EXPECT_EQ(CodePage::paraCp1252(CodePage::deCp1252(todos)), todos);
}

} // namespace
