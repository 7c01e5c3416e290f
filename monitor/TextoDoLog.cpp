/*
 * Splits a log text into display lines, joining each run of context lines that end in a colon with
 * the next line that follows them.
 */
#include "monitor/TextoDoLog.h"

namespace
{

// A failure's text is its layers' bracketed contexts, each ending in ": " and a line break, and
// then the reason.
bool terminaEmContexto(const QString& aLinha)
{
    return aLinha.endsWith(QLatin1String(": ")) || aLinha.endsWith(QLatin1Char(':'));
}

} // namespace

QStringList linhasDoLog(const QString& aTexto)
{
    QString texto = aTexto;
    // CR LF is replaced first, because replacing lone CR first would turn each CR LF into two
    // breaks and an extra empty line.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList partes = texto.split(QLatin1Char('\n'));
    QStringList linhas;
    QString contexto;
    for (const QString& parte : partes) {
        if (terminaEmContexto(parte)) {
            // Consecutive contexts accumulate, each ending in one space: "[A]:" then "[B]: " give
            // "[A]: [B]: ".
            contexto += parte.endsWith(QLatin1Char(' ')) ? parte : parte + QLatin1Char(' ');
            continue;
        }
        // An empty line right after a context means the reason is absent.
        if (!contexto.isEmpty() && parte.isEmpty()) {
            linhas << contexto + QStringLiteral("motivo não informado");
            contexto.clear();
            continue;
        }
        linhas << contexto + parte;
        contexto.clear();
    }
    // A text that ends on a context gets the same closing text.
    if (!contexto.isEmpty())
        linhas << contexto + QStringLiteral("motivo não informado");
    return linhas;
}
