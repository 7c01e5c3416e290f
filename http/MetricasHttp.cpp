#include "http/MetricasHttp.h"

#include "http/ContagemHttp.h"
#include "http/EstadoDoPool.h"

namespace
{

// A label's value as the format wants it: backslash, double quote and line feed escaped. The
// values come from columns a point of sale writes, so anything may be in them.
QByteArray rotulo(const QString& aValor)
{
    QByteArray saida;
    for (const char c : aValor.toUtf8()) {
        if (c == '\\' || c == '"')
            saida += '\\';
        if (c == '\n') {
            saida += "\\n";
            continue;
        }
        saida += c;
    }
    return saida;
}

class TTexto final
{
public:
    void familia(const char* aNome, const char* aTipo, const char* aAjuda)
    {
        m_texto += QByteArray("# HELP ") + aNome + ' ' + aAjuda + '\n';
        m_texto += QByteArray("# TYPE ") + aNome + ' ' + aTipo + '\n';
    }

    // aRotulos: the labels already written as name="value",...
    void amostra(const char* aNome, const QByteArray& aRotulos, qint64 aValor)
    {
        m_texto += aNome;
        if (!aRotulos.isEmpty())
            m_texto += '{' + aRotulos + '}';
        m_texto += ' ' + QByteArray::number(aValor) + '\n';
    }

    const QByteArray& texto() const { return m_texto; }

private:
    QByteArray m_texto;
};

void fila(TTexto& aTexto, const TMetricasHttp& aMetricas)
{
    aTexto.familia("vorantis_fila_cupons", "gauge", "Cupons em espera, por tipo.");
    aTexto.amostra("vorantis_fila_cupons", R"(tipo="venda")", aMetricas.fila.vendas);
    aTexto.amostra("vorantis_fila_cupons", R"(tipo="cancelamento")", aMetricas.fila.cancelamentos);
    aTexto.familia("vorantis_reivindicacoes_abertas", "gauge",
                   "Cupons reivindicados por um aparelho e ainda sem resposta.");
    aTexto.amostra("vorantis_reivindicacoes_abertas", {}, aMetricas.fila.reivindicacoes);
    aTexto.familia("vorantis_reivindicacao_mais_antiga_segundos", "gauge",
                   "Idade da reivindicação aberta mais antiga (0 sem nenhuma).");
    aTexto.amostra("vorantis_reivindicacao_mais_antiga_segundos", {},
                   aMetricas.fila.reivindicacaoMaisAntigaSegundos.value_or(0));
    aTexto.familia("vorantis_aparelhos_em_quarentena", "gauge",
                   "Aparelhos postos de lado até o fim da quarentena.");
    aTexto.amostra("vorantis_aparelhos_em_quarentena", {}, aMetricas.aparelhosEmQuarentena);
}

void resultados(TTexto& aTexto, const TMetricasHttp& aMetricas)
{
    aTexto.familia("vorantis_cupons_processados", "gauge",
                   "Linhas processadas de TB_CUPOM, por tipo e STATUS_CUPOM.");
    for (const TResultadosHttp& resultado : aMetricas.resultados)
        aTexto.amostra("vorantis_cupons_processados",
                       "tipo=\"" + rotulo(resultado.tipo) + "\",status_cupom=\"" +
                           rotulo(resultado.statusCupom) + '"',
                       resultado.quantidade);
}

void frente(TTexto& aTexto, const TMetricasHttp& aMetricas)
{
    aTexto.familia("vorantis_http_esperas_abertas", "gauge",
                   "Pedidos que esperam o resultado do seu cupom.");
    aTexto.amostra("vorantis_http_esperas_abertas", {}, aMetricas.esperasAbertas);
    aTexto.familia("vorantis_http_pedidos_total", "counter",
                   "Pedidos recebidos pela frente HTTP, por rota.");
    const auto pedidos = aMetricas.contagem.pedidos();
    for (auto it = pedidos.cbegin(); it != pedidos.cend(); ++it)
        aTexto.amostra("vorantis_http_pedidos_total", "rota=\"" + rotulo(it.key()) + '"',
                       static_cast<qint64>(it.value()));
    aTexto.familia("vorantis_http_respostas_total", "counter",
                   "Respostas dadas pela frente HTTP, por status.");
    const auto respostas = aMetricas.contagem.respostas();
    for (auto it = respostas.cbegin(); it != respostas.cend(); ++it)
        aTexto.amostra("vorantis_http_respostas_total",
                       "status=\"" + QByteArray::number(it.key()) + '"',
                       static_cast<qint64>(it.value()));
}

} // namespace

QByteArray MetricasHttp::texto(const TMetricasHttp& aMetricas)
{
    TTexto texto;
    fila(texto, aMetricas);
    resultados(texto, aMetricas);
    frente(texto, aMetricas);
    return texto.texto();
}
