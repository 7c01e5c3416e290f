/*
 * Reads from the settings how a device is to be reached. With isolation off, only ativo is set
 * (false) and every other field keeps TIsolamento's defaults. With it on, the time limit, the host
 * program and the crash report folder are filled, each with a fallback when its setting is missing
 * or unusable.
 */
#include "sat/modulo/IsolamentoDoAparelho.h"

#include "common/PastaBase.h"
#include "config/HelperIni.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace
{

constexpr qint32 kTempoLimitePadraoS = 120;

#ifdef _WIN32
const QString kProgramaHospedeiro = u"vorantis-sat-host.exe"_s;
#else
const QString kProgramaHospedeiro = u"vorantis-sat-host"_s;
#endif

} // namespace

namespace IsolamentoDoAparelho
{

TIsolamento le(const QString& aNumeroSerie)
{
    TIsolamento isolamento;
    isolamento.ativo =
        THelperIni::doLeInteger(ChavesIni::kSecaoConfiguracao, ChavesIni::kIsolarAparelhos, 0) != 0;
    if (!isolamento.ativo)
        return isolamento;
    const qint32 segundos = THelperIni::doLeInteger(
        ChavesIni::kSecaoConfiguracao, ChavesIni::kTempoLimiteAparelho, kTempoLimitePadraoS);
    // Zero or a negative value falls back to the default, so TEMPO_LIMITE_APARELHO=-5 gives 120
    // seconds.
    isolamento.tempoLimite = std::chrono::seconds(segundos > 0 ? segundos : kTempoLimitePadraoS);
    isolamento.programa = THelperIni::doLeString(ChavesIni::kSecaoConfiguracao,
                                                 ChavesIni::kHospedeiroAparelhos, QString())
                              .trimmed();
    // A setting of only spaces is empty after trimming and also falls back.
    if (isolamento.programa.isEmpty())
        isolamento.programa =
            QDir(QCoreApplication::applicationDirPath()).filePath(kProgramaHospedeiro);
    isolamento.pastaDeRelatorios = PastaBase::sob({u"CrashReports"_s});
    isolamento.numeroSerie = aNumeroSerie;
    return isolamento;
}

} // namespace IsolamentoDoAparelho
