#include "sat/driver/LogSat.h"

#include "common/CodePage.h"
#include "common/Relogio.h"

#include <QFile>

namespace LogSat
{

void grava(const QString& arquivo, const QString& texto) noexcept
{
    if (arquivo.isEmpty())
        return;
    try {
        const QString linha = Relogio::agora().toString(QStringLiteral("dd/MM/yy HH:mm:ss:zzz")) +
                              QStringLiteral(" - ") + texto + QStringLiteral("\r\n");
        QFile log(arquivo);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(CodePage::paraCp1252(linha));
    } catch (...) {
        // Logging must never stop a command.
    }
}

} // namespace LogSat
