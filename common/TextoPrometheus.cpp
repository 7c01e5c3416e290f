/*
 * Builds the exposition text by appending to one QByteArray. familia opens a family. amostra and
 * histograma then add sample lines through linha, with label text already escaped by rotulos.
 */
#include "common/TextoPrometheus.h"

#include "common/Histograma.h"

#include <QLocale>

namespace
{

constexpr double kNsPorSegundo = 1e9;

// A float as Go's strconv reads it, whatever the machine's locale: the shortest text that
// gives the same double back.
QByteArray numero(double aValor)
{
    // 'g' with FloatingPointShortest gives the shortest round-trip text and always uses a point,
    // whatever the locale.
    return QByteArray::number(aValor, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void TTextoPrometheus::familia(const char* aNome, const char* aTipo, const char* aAjuda)
{
    m_texto += QByteArray("# HELP ") + aNome + ' ' + aAjuda + '\n';
    m_texto += QByteArray("# TYPE ") + aNome + ' ' + aTipo + '\n';
}

void TTextoPrometheus::amostra(const char* aNome, const QByteArray& aRotulos, qint64 aValor)
{
    linha(aNome, "", aRotulos, QByteArray::number(aValor));
}

void TTextoPrometheus::histograma(const char* aNome, const QByteArray& aRotulos,
                                  const THistograma& aHistograma)
{
    // A trailing comma is added only when other labels exist, so le joins them without producing
    // "{,le=...}".
    const QByteArray antes = aRotulos.isEmpty() ? QByteArray() : aRotulos + ',';
    quint64 acumulado = 0;
    const auto limites = aHistograma.limitesNs();
    // The loop runs one step past the limits for the overflow bucket, written as +Inf. With limits
    // [1 ms, 10 ms] and per-bucket counts 2, 3, 1, it writes le="0.001" 2, le="0.01" 5 and
    // le="+Inf" 6.
    for (std::size_t balde = 0; balde <= limites.size(); ++balde) {
        acumulado += aHistograma.noBalde(balde);
        const QByteArray le = balde < limites.size()
                                  ? numero(double(limites[balde]) / kNsPorSegundo)
                                  : QByteArray("+Inf");
        linha(aNome, "_bucket", antes + "le=\"" + le + '"', QByteArray::number(acumulado));
    }
    linha(aNome, "_sum", aRotulos, numero(double(aHistograma.somaNs()) / kNsPorSegundo));
    linha(aNome, "_count", aRotulos, QByteArray::number(aHistograma.contagem()));
}

void TTextoPrometheus::linha(const char* aNome, const char* aSufixo, const QByteArray& aRotulos,
                             const QByteArray& aValor)
{
    m_texto += aNome;
    m_texto += aSufixo;
    // Empty labels produce a bare "name value" line without braces.
    if (!aRotulos.isEmpty())
        m_texto += '{' + aRotulos + '}';
    m_texto += ' ' + aValor + '\n';
}

QByteArray TTextoPrometheus::valorDeRotulo(const QString& aValor)
{
    QByteArray saida;
    // The escaping works on UTF-8 bytes. Multibyte sequences never contain the ASCII bytes tested
    // here, so they pass through unchanged.
    for (const char c : aValor.toUtf8()) {
        if (c == '\\' || c == '"')
            saida += '\\';
        if (c == '\n') {
            saida += "\\n";
            continue;
        }
        saida += c;
    }
    return saida;
}

QByteArray
TTextoPrometheus::rotulos(std::initializer_list<std::pair<const char*, QString>> aRotulos)
{
    QByteArray saida;
    for (const auto& [nome, valor] : aRotulos) {
        if (!saida.isEmpty())
            saida += ',';
        // Label names are written as given, without escaping.
        saida += QByteArray(nome) + "=\"" + valorDeRotulo(valor) + '"';
    }
    return saida;
}
