#include "monitor/passes/EncerramentoSemEnvio.h"

#include "data/DataModule.h"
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
    return aEncerramento.statusCupom == Letras::kErro ? aPrefixoDeErro + texto : texto;
}

bool doEncerra(Tdm& aDm, ILogMonitor& aLog, const QString& aPrefixoDeErro, qint32 aId,
               const QString& aDescricao)
{
    const TConsulta& fila = aDm.qryCupom;
    TCupomEmEspera comoNaFila;
    comoNaFila.tipo = fila.FieldByName(u"TIPO_CUPOM"_s).AsString();
    comoNaFila.chave = fila.FieldByName(u"CHAVE"_s).AsString();
    comoNaFila.statusCupom = fila.FieldByName(u"STATUS_CUPOM"_s).AsString();
    comoNaFila.tamanho = fila.FieldByName(u"TAMANHO"_s).AsLargeInt();
    comoNaFila.retorno = fila.FieldByName(u"CODIGO_RETORNO"_s).AsInteger();
    if (encerramentoSemEnvio(comoNaFila).vazia())
        return false;
    TMudancaNaEspera feita;
    const bool escrito = aDm.doMudaCupomEmEspera(aId, [&](const TCupomEmEspera& aCupom) {
        feita = encerramentoSemEnvio(aCupom);
        return feita;
    });
    if (escrito)
        aLog.doAdicionaLog(linha(aPrefixoDeErro, aDescricao, feita));
    return true;
}

} // namespace EncerramentoSemEnvio
