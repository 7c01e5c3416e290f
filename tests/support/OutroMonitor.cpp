/*
 * Fakes another monitor's presence: an identity text built from its name, and a row in
 * TB_DONO_APARELHO that gives it the device's lease.
 */
#include "support/OutroMonitor.h"

#include "support/BancoDeTeste.h"

namespace OutroMonitor
{

IdentidadeDoMonitor::TIdentidade identidade(const QString& aNome)
{
    return {aNome,
            QStringLiteral("vorantisd (pid 4242) em %1, pasta /var/lib/vorantis/").arg(aNome)};
}

void conduz(BancoDeTeste& aBanco, const QString& aNome, const QString& aNumeroSerie, int aSegundos)
{
    // UPDATE OR INSERT ... MATCHING keeps one owner row per serial, so a later call replaces the
    // holder and its expiry; EXPIRA is now plus aSegundos, in the past for negative values.
    aBanco.executa(
        QStringLiteral("UPDATE OR INSERT INTO TB_DONO_APARELHO (NUMERO_SERIE, DONO, DESCRICAO, "
                       "BATIMENTO, EXPIRA) VALUES (:SERIE, :DONO, :DESCRICAO, CURRENT_TIMESTAMP, "
                       "DATEADD(CAST(:SEGUNDOS AS INTEGER) SECOND TO CURRENT_TIMESTAMP)) "
                       "MATCHING (NUMERO_SERIE)"),
        {{QStringLiteral("SERIE"), aNumeroSerie},
         {QStringLiteral("DONO"), aNome},
         {QStringLiteral("DESCRICAO"), identidade(aNome).descricao},
         {QStringLiteral("SEGUNDOS"), aSegundos}});
}

} // namespace OutroMonitor
