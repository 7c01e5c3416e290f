/*
 * Takes the machine-wide monitor lock on a file in the base folder without waiting. The result is
 * an optional holding the lock when it was taken, empty when another holder has it, and EVorantis
 * when the file cannot be opened.
 */
#include "monitor/passes/TravaDoMonitor.h"

#include "common/Erro.h"
#include "common/PastaBase.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// Never returns, so tenta needs no return after calling it.
[[noreturn]] void falhaAoAbrir(const QString& aArquivo, const QString& aCausa)
{
    throw EVorantis(QStringLiteral("Não foi possível abrir a trava do monitor %1: %2")
                        .arg(QDir::toNativeSeparators(aArquivo), aCausa));
}

} // namespace

QString TTravaDoMonitor::arquivoPadrao()
{
    return PastaBase::sob({QStringLiteral("MONITOR.LOCK")});
}

std::optional<TTravaDoMonitor> TTravaDoMonitor::tenta()
{
    return tenta(arquivoPadrao());
}

std::optional<TTravaDoMonitor> TTravaDoMonitor::tenta(const QString& aArquivo)
{
    // Creates the folder first, so that a missing base folder does not end as Falha.
    QDir().mkpath(QFileInfo(aArquivo).absolutePath());
    const TravaDeArquivo::Tentativa tentativa =
        TravaDeArquivo::tenta(aArquivo.toUtf8().toStdString());
    switch (tentativa.resultado) {
    case TravaDeArquivo::Resultado::Obtida:
        return TTravaDoMonitor(tentativa.alca);
    case TravaDeArquivo::Resultado::Ocupada:
        return std::nullopt;
    case TravaDeArquivo::Resultado::Falha:
        break;
    }
    // Reached on Falha; the platform's error text is decoded from the local 8-bit encoding.
    falhaAoAbrir(aArquivo, QString::fromLocal8Bit(tentativa.erro));
}
