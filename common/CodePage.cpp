#include "common/CodePage.h"

#include <array>

namespace
{

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; 0 marks the five unused bytes.
constexpr std::array<char16_t, 32> kFaixa80a9F = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a character, or nothing when the code page has none for it.
int byteDe(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    // The five bytes Windows-1252 leaves unused travel as the control characters of the same value.
    if (c >= 0x80 && c <= 0x9F)
        return kFaixa80a9F[c - 0x80] == 0 ? static_cast<int>(c) : -1;
    for (std::size_t i = 0; i < kFaixa80a9F.size(); ++i) {
        if (kFaixa80a9F[i] == c)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

} // namespace

namespace CodePage
{

QByteArray paraCp1252(const QString& texto)
{
    QByteArray bytes(texto.size(), Qt::Uninitialized);
    char* destino = bytes.data();
    const QChar* p = texto.constData();
    const QChar* const fim = p + texto.size();
    while (p < fim) {
        const char16_t u = p->unicode();
        ++p;
        // A pair of surrogates is one character outside the code page; a lone one is no
        // character at all. Either becomes one '?'.
        if (QChar::isHighSurrogate(u) && p < fim && p->isLowSurrogate())
            ++p;
        const int b = QChar::isSurrogate(u) ? -1 : byteDe(u);
        *destino++ = b < 0 ? '?' : static_cast<char>(b);
    }
    bytes.truncate(destino - bytes.constData());
    return bytes;
}

QString deCp1252(const QByteArray& bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar* destino = texto.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        const bool trocado = u >= 0x80 && u <= 0x9F && kFaixa80a9F[u - 0x80] != 0;
        *destino++ = QChar(trocado ? kFaixa80a9F[u - 0x80] : char16_t(u));
    }
    return texto;
}

bool representa(char32_t c)
{
    return byteDe(c) >= 0;
}

} // namespace CodePage
