/*
 * Ends waiting rows that must not go to a device before any device is looked for, and formats
 * their log line.
 */
#include "monitor/passes/EncerramentoSemEnvio.h"

#include "data/DataModule.h"
#include "data/FilaDeCupons.h"
#include "data/Letras.h"
#include "data/MudancaNaEspera.h"
#include "monitor/LogMonitor.h"

using namespace Qt::StringLiterals;

namespace EncerramentoSemEnvio
{

QString linha(const QString& aPrefixoDeErro, const QString& aDescricao,
              const TMudancaNaEspera& aEncerramento)
{
    const QString texto = aDescricao + u" não enviada: "_s + aEncerramento.mensagem + u" ..."_s;
    // Only an error end ("E") carries the prefix.
    return aEncerramento.statusCupom == Letras::kErro ? aPrefixoDeErro + texto : texto;
}

bool doEncerra(Tdm& aDm, ILogMonitor& aLog, const QString& aPrefixoDeErro,
               const TCupomDaFila& aCupom)
{
    // A check on the loaded copy avoids the locked change when nothing would be ended.
    if (encerramentoSemEnvio(aCupom.comoEmEspera()).vazia())
        return false;
    TMudancaNaEspera feita;
    // The lambda decides on the locked row, and its result is both written and kept for the log
    // line.
    const bool escrito = aDm.doMudaCupomEmEspera(aCupom.id, [&](const TCupomEmEspera& aTravado) {
        feita = encerramentoSemEnvio(aTravado);
        return feita;
    });
    // The line is written only when the change was made, but true is returned either way.
    if (escrito)
        aLog.doAdicionaLog(linha(aPrefixoDeErro, aCupom.descricao(), feita));
    return true;
}

} // namespace EncerramentoSemEnvio
