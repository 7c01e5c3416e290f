/*
 * Turns the monitor's device setting into an SQL filter. le reads and splits the setting, filtro
 * names one parameter per device in the condition, and liga binds the serial numbers to those
 * names by position. Both must therefore be given the same list.
 */
#include "data/AparelhosDoMonitor.h"

#include "config/HelperIni.h"
#include "data/Consulta.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace
{

// Index 0 gives APARELHO_0; filtro and liga both name their parameters through it, which keeps the
// two in step.
QString parametro(qsizetype aIndice)
{
    return u"APARELHO_"_s + QString::number(aIndice);
}

} // namespace

namespace AparelhosDoMonitor
{

QStringList le()
{
    // Runs of commas, semicolons and whitespace count as one separator and empty pieces are
    // skipped, so "A, ;B" gives A and B.
    static const QRegularExpression separadores(u"[,;\\s]+"_s);
    const QString texto =
        THelperIni::doLeString(ChavesIni::kSecaoConfiguracao, ChavesIni::kAparelhos, QString());
    QStringList aparelhos = texto.split(separadores, Qt::SkipEmptyParts);
    // Duplicates are removed, so no serial number gets two parameters.
    aparelhos.removeDuplicates();
    return aparelhos;
}

QString filtro(const QString& aColuna, const QStringList& aAparelhos)
{
    if (aAparelhos.isEmpty())
        return QString();
    QStringList nomes;
    for (qsizetype i = 0; i < aAparelhos.size(); ++i)
        nomes << u":"_s + parametro(i);
    return u" AND "_s + aColuna + u" IN ("_s + nomes.join(u", "_s) + u")"_s;
}

void liga(TConsulta& aConsulta, const QStringList& aAparelhos)
{
    for (qsizetype i = 0; i < aAparelhos.size(); ++i)
        aConsulta.ParamByName(parametro(i)).setAsString(aAparelhos[i]);
}

} // namespace AparelhosDoMonitor
