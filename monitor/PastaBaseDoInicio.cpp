/*
 * Starts from VORANTIS_BASE, lets each --pasta-base option override it, and hands PastaBase an
 * absolute path with native separators.
 */
#include "monitor/PastaBaseDoInicio.h"

#include "common/PastaBase.h"

#include <QDir>
#include <QFileInfo>

namespace
{

const QString kOpcao = QStringLiteral("--pasta-base");
const QString kFaltaPasta = QStringLiteral("A opção --pasta-base precisa de uma pasta");

} // namespace

namespace PastaBaseDoInicio
{

QString aplica(const QStringList& aArgumentos)
{
    QString pasta = qEnvironmentVariable("VORANTIS_BASE");
    // Starts at 1 to skip the program's name; the last option wins, e.g. "--pasta-base A
    // --pasta-base=B" ends with B.
    for (qsizetype i = 1; i < aArgumentos.size(); ++i) {
        const QString& argumento = aArgumentos.at(i);
        if (argumento == kOpcao) {
            // The option as the final argument has no folder after it.
            if (++i == aArgumentos.size())
                return kFaltaPasta;
            pasta = aArgumentos.at(i);
        } else if (argumento.startsWith(kOpcao + u'=')) {
            pasta = argumento.mid(kOpcao.size() + 1);
        } else {
            continue;
        }
        if (pasta.isEmpty())
            return kFaltaPasta;
    }
    PastaBase::escolhe(pasta.isEmpty()
                           ? QString()
                           : QDir::toNativeSeparators(QFileInfo(pasta).absoluteFilePath()));
    return {};
}

} // namespace PastaBaseDoInicio
