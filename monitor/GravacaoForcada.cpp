/*
 * Reads whether the open database writes through, and builds a warning naming it and the gfix
 * command when it does not.
 */
#include "monitor/GravacaoForcada.h"

#include "common/Erro.h"
#include "data/DataModule.h"

std::optional<QString> avisoSemGravacaoForcada()
{
    if (!dm || !dm->conexao.Connected())
        return std::nullopt;
    try {
        TTurno turno(dm->uso());
        // An unknown answer counts as writing through, so no warning appears without evidence.
        if (dm->doGravacaoForcada().value_or(true))
            return std::nullopt;
    } catch (const EVorantis&) {
        return std::nullopt;
    }
    return QStringLiteral("Atenção: o banco de dados %1 está sem gravação forçada (forced writes "
                          "desligado); uma "
                          "queda de energia pode perder reservas e cupons já autorizados pelos "
                          "aparelhos. Ligue-a "
                          "com: gfix -write sync %1")
        .arg(dm->conexao.Database());
}
