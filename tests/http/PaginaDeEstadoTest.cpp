/*
 * Checks the status page as headless Chromium renders it from the running service. The
 * PaginaDeEstado fixture builds a Navegador after the service fixture is set up, and its helpers
 * evaluate JavaScript in the page to read table cells, text and visibility. Other helpers write
 * another monitor's device, owner and quarantine rows straight into the database, so they must run
 * before inicia() starts the service. Each test opens the page, waits for a coupon row or a form
 * to appear, and then checks what the page shows and which requests the browser made.
 */
#include "Navegador.h"
#include "ServicoHttp.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace
{

// The status page as headless Chromium renders it from the running service. Chromium comes from
// scripts/setup: without it these tests fail, saying so.
class PaginaDeEstado : public ServicoHttp
{
protected:
    // The base SetUp runs first. The browser is built after it, and its constructor raises
    // std::runtime_error when Chromium is missing or does not start, which ends the test there.
    void SetUp() override
    {
        ServicoHttp::SetUp();
        navegador = std::make_unique<Navegador>();
    }

    QString endereco(const QByteArray& aFragmento = {}) const
    {
        return u"http://127.0.0.1:%1/"_s.arg(cliente->porta()) + QString::fromLatin1(aFragmento);
    }

    // The text of each cell of each row the selector picks.
    QList<QStringList> linhas(const QString& aSeletor)
    {
        // The selector is spliced into a single-quoted JavaScript string, so it must not contain a
        // single quote. Each picked row becomes the textContent of its cells, and a selector that
        // matches nothing gives an empty list.
        QList<QStringList> tabela;
        const QJsonArray lidas =
            navegador
                ->avalia(u"[...document.querySelectorAll('%1')].map("
                         "(tr) => [...tr.cells].map((td) => td.textContent))"_s.arg(aSeletor))
                .toArray();
        for (const auto& linha : lidas) {
            QStringList celulas;
            for (const auto& celula : linha.toArray())
                celulas.append(celula.toString());
            tabela.append(celulas);
        }
        return tabela;
    }

    QList<QStringList> aparelhos() { return linhas(u"#aparelhos tbody tr"_s); }

    // value(0) gives an empty list when no row carries that data-id, so a size assertion fails
    // instead of indexing out of range.
    QStringList linhaDoCupom(qint32 aId)
    {
        return linhas(u"#desfechos tr[data-id=\"%1\"]"_s.arg(aId)).value(0);
    }

    // Counts only requests whose address holds "/v1/". Any other request the page made, such as
    // the page itself, is left out.
    int chamadasDaApi()
    {
        int chamadas = 0;
        for (const Navegador::Pedido& pedido : navegador->pedidos())
            chamadas += pedido.url.contains(u"/v1/"_s) ? 1 : 0;
        return chamadas;
    }

    // Uses esperaAte's default of 30000 ms. The expression's last value is false when time runs
    // out, so this returns false instead of raising.
    bool esperaCupom(qint32 aId)
    {
        return navegador
            ->esperaAte(
                u"document.querySelector('#desfechos tr[data-id=\"%1\"]') !== null"_s.arg(aId))
            .toBool();
    }

    // When nothing matches, querySelector yields null and reading textContent throws in the page,
    // which avalia turns into std::runtime_error.
    QString texto(const QString& aSeletor)
    {
        return navegador->avalia(u"document.querySelector('%1').textContent"_s.arg(aSeletor))
            .toString();
    }

    // Reads only the element's hidden property, so CSS that hides the element does not count.
    bool visivel(const QString& aId)
    {
        return !navegador->avalia(u"document.getElementById('%1').hidden"_s.arg(aId)).toBool();
    }

    // Writes the device row directly, as another monitor would have registered it. The service
    // under test never drives it.
    void aparelhoDeOutroMonitor(const QString& aSerie, const QString& aStatus)
    {
        banco.executa(u"INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, CAMINHO_DLL, CHAMADA_DLL, "
                      "CODIGO_ATIVACAO, VERSAO, STATUS) VALUES (:SERIE, '/opt/sat/libsat.so', "
                      "'STDCALL', '12345678', '0,07', :STATUS)"_s,
                      {{u"SERIE"_s, aSerie}, {u"STATUS"_s, aStatus}});
    }

    // The heartbeat is now and the expiry one hour later, so the claim by 'outro-monitor-7' stays
    // current for the whole test.
    void dono(const QString& aSerie, const QString& aDescricao)
    {
        banco.executa(u"INSERT INTO TB_DONO_APARELHO (NUMERO_SERIE, DONO, DESCRICAO, BATIMENTO, "
                      "EXPIRA) VALUES (:SERIE, 'outro-monitor-7', :DESCRICAO, CURRENT_TIMESTAMP, "
                      "DATEADD(1 HOUR TO CURRENT_TIMESTAMP))"_s,
                      {{u"SERIE"_s, aSerie}, {u"DESCRICAO"_s, aDescricao}});
    }

    // VEZES 2 is what the device table later shows as "2ª vez". ATE ten minutes ahead keeps the
    // quarantine in force while the test runs.
    void quarentena(const QString& aSerie, const QString& aMotivo)
    {
        banco.executa(u"INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE, MOTIVO) "
                      "VALUES (:SERIE, 2, DATEADD(10 MINUTE TO CURRENT_TIMESTAMP), :MOTIVO)"_s,
                      {{u"SERIE"_s, aSerie}, {u"MOTIVO"_s, aMotivo}});
    }

    // With esperar=30 the front answers only once the sale has ended, with 200. Without it, the
    // answer is 201 as soon as the sale is queued. The id is read from the JSON body and is 0 when
    // the body has none.
    qint32 venda(const QByteArray& aVenda, bool aEsperar)
    {
        const RespostaHttp resposta = cliente->pede(
            "POST", "/v1/vendas?caixa=7&venda=" + aVenda + (aEsperar ? "&esperar=30" : ""),
            comToken(kTokenPdv), vendaDeAmostra().toUtf8());
        EXPECT_EQ(resposta.status, aEsperar ? 200 : 201) << resposta.corpo.toStdString();
        return resposta.json().value(u"id"_s).toInt();
    }

    std::unique_ptr<Navegador> navegador;
};

TEST_F(PaginaDeEstado, ShowsTheDevicesTheQueueAndTheOutcomesAndFollowsTheNextSaleAsItEnds)
{
    // A device slow enough for the page to see the next sale wait, and quick enough for it to
    // end while the page pauses between two rounds.
    ConfiguracaoEmulador configuracao = ConfiguracaoEmulador::pronta();
    // At 300 ms a call is slow enough for the page to see the next sale waiting.
    configuracao.latenciaMs = 300;
    registraAparelho(u"900000001"_s, 0, configuracao);
    // Another monitor's device, set aside, with a cancellation waiting for it and claimed: the
    // service never drives it, so the queue stays as written.
    aparelhoDeOutroMonitor(u"900000002"_s, u"A"_s);
    dono(u"900000002"_s, u"vorantisd 4242 em caixa-central"_s);
    quarentena(u"900000002"_s, u"a biblioteca não respondeu em 30 s"_s);
    CupomDeTeste cancelamento;
    cancelamento.tipo = u"C"_s;
    cancelamento.numeroSerieSat = 900000002;
    cancelamento.tentativas = 3;
    // Three attempts on a cancellation for the set-aside device make it count as waiting in the
    // queue figures.
    const qint32 emEspera = banco.insereCupom(cancelamento);
    // The in-progress row started 90 seconds ago, which is why the oldest-item cell must read "há
    // 1 min".
    banco.executa(u"INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, NUMERO_SERIE, "
                  "NUMERO_SESSAO, CONEXAO, INICIO, DONO) VALUES (:ID, 'C', '900000002', 111, 1, "
                  "DATEADD(-90 SECOND TO CURRENT_TIMESTAMP), 'outro-monitor-7')"_s,
                  {{u"ID"_s, emEspera}});
    // Started only after all the rows above are written, so the service finds them already in
    // place.
    inicia();
    // Waited for, so this sale has ended before the page opens. Its row must therefore say that
    // the service was not yet following.
    const qint32 primeira = venda("V-101", true);

    // The reading token travels in the fragment.
    navegador->abre(endereco("#token=" + kTokenLeitura));
    ASSERT_TRUE(esperaCupom(primeira)) << texto(u"body"_s).toStdString();

    // The service's own device is expected first and the other monitor's second.
    const QList<QStringList> aparelhos = this->aparelhos();
    ASSERT_EQ(aparelhos.size(), 2) << texto(u"#aparelhos"_s).toStdString();
    EXPECT_EQ(aparelhos[0].value(0), u"900000001"_s);
    EXPECT_TRUE(aparelhos[0].value(1).startsWith(u"ativo"_s))
        << aparelhos[0].join(u'|').toStdString();
    EXPECT_TRUE(aparelhos[0].value(2).startsWith(u"cupom %1 · concluído"_s.arg(primeira)))
        << aparelhos[0].value(2).toStdString();
    // What this process last asked of the device, from its own figures.
    EXPECT_TRUE(aparelhos[0].value(2).contains(u"última chamada: "_s) &&
                aparelhos[0].value(2).contains(u" · ok · "_s))
        << aparelhos[0].value(2).toStdString();
    EXPECT_EQ(aparelhos[1].value(0), u"900000002"_s);
    EXPECT_TRUE(aparelhos[1].value(1).contains(u"em uso"_s));
    EXPECT_EQ(aparelhos[1].value(2), u"nenhum entre os últimos 50"_s);
    EXPECT_TRUE(aparelhos[1].value(3).contains(u"2ª vez"_s));
    EXPECT_TRUE(aparelhos[1].value(3).contains(u"a biblioteca não respondeu em 30 s"_s));
    EXPECT_EQ(aparelhos[1].value(4), u"vorantisd 4242 em caixa-central"_s);

    // No sale is waiting, because the only one has ended. The cancellation and the claim come from
    // the seeded rows.
    EXPECT_EQ(texto(u"#vendas"_s), u"0"_s);
    EXPECT_EQ(texto(u"#cancelamentos"_s), u"1"_s);
    EXPECT_EQ(texto(u"#reivindicacoes"_s), u"1"_s);
    EXPECT_TRUE(texto(u"#mais-antiga"_s).startsWith(u"há 1 min "_s))
        << texto(u"#mais-antiga"_s).toStdString();

    const QStringList vendida = linhaDoCupom(primeira);
    // A full coupon row has nine cells: id, kind, till, sale number, device, outcome, message, end
    // time and duration.
    ASSERT_EQ(vendida.size(), 9) << vendida.join(u'|').toStdString();
    EXPECT_EQ(vendida.mid(0, 5), (QStringList{QString::number(primeira), u"venda"_s, u"7"_s,
                                              u"V-101"_s, u"900000001"_s}));
    EXPECT_TRUE(vendida[5].startsWith(u"concluído · nº "_s)) << vendida[5].toStdString();
    // Ended before anyone asked the front for the outcomes: it did not see when.
    EXPECT_EQ(vendida[7], u"antes de o serviço acompanhar"_s);

    // The next sales reach the open page through its long poll, not a reload. Posted together,
    // the second starts waiting while the page is between two rounds, and both end before the
    // next round: only the list the page has tells the front that it is behind.
    navegador->avalia(u"window.marcaDoTeste = 'a mesma página'"_s);
    // Not waited for, so each post returns 201 while the sale is still queued.
    const qint32 segunda = venda("V-102", false);
    const qint32 terceira = venda("V-103", false);
    ASSERT_TRUE(esperaCupom(segunda) && esperaCupom(terceira))
        << texto(u"#desfechos"_s).toStdString();
    // The mark set on window survives only if the page was never reloaded.
    EXPECT_EQ(navegador->avalia(u"window.marcaDoTeste"_s).toString(), u"a mesma página"_s);
    const QStringList seguida = linhaDoCupom(segunda);
    ASSERT_EQ(seguida.size(), 9);
    EXPECT_EQ(seguida[3], u"V-102"_s);
    EXPECT_TRUE(seguida[5].startsWith(u"concluído"_s));
    // The end time must look like "05/03/2024 14:07:09".
    static const QRegularExpression dataHora(u"^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"_s);
    EXPECT_TRUE(dataHora.match(seguida[7]).hasMatch()) << seguida[7].toStdString();
    // The duration may be either "312 ms" or "1,2 s"; both match.
    static const QRegularExpression duracao(u"^\\d+(,\\d)? m?s$"_s);
    EXPECT_TRUE(duracao.match(seguida[8]).hasMatch()) << seguida[8].toStdString();
    // The first sale ended before the front followed the queue: it has no measure.
    EXPECT_EQ(navegador->avalia(u"document.querySelectorAll('#grafico circle').length"_s).toInt(),
              2);
    EXPECT_TRUE(texto(u"#resumo"_s).startsWith(u"2 cupons: mediana "_s));

    // The token went in the Authorization header of every call and in no address; the page
    // asked nothing of anyone but the front.
    EXPECT_EQ(navegador->avalia(u"location.href"_s).toString(), endereco());
    const QString token = QString::fromLatin1(kTokenLeitura);
    int chamadas = 0;
    int esperas = 0;
    // Every request must go to the front and none may carry the token in its address. Only API
    // calls are then checked for the Bearer header, and any of them with "esperar=" counts as a
    // long poll.
    for (const Navegador::Pedido& pedido : navegador->pedidos()) {
        SCOPED_TRACE(pedido.url.toStdString());
        EXPECT_TRUE(pedido.url.startsWith(endereco()));
        EXPECT_FALSE(pedido.url.contains(token));
        if (!pedido.url.contains(u"/v1/"_s))
            continue;
        ++chamadas;
        esperas += pedido.url.contains(u"esperar="_s) ? 1 : 0;
        EXPECT_EQ(pedido.cabecalhos.value(u"Authorization"_s).toString(), u"Bearer "_s + token);
    }
    EXPECT_GE(chamadas, 6);
    EXPECT_GE(esperas, 1);
}

// One refusal case: how the page gets its token and the warning it must then show.
struct Recusa {
    enum class Token { Nenhum, Desconhecido, DoPdv };
    const char* nome;
    Token token;
    // Empty: no token was given, so nothing was asked.
    QString aviso;
};

// Lets gtest print the case by its name.
void PrintTo(const Recusa& aRecusa, std::ostream* aSaida)
{
    *aSaida << aRecusa.nome;
}

class TokenDaPagina : public PaginaDeEstado, public ::testing::WithParamInterface<Recusa>
{
};

TEST_P(TokenDaPagina, WithoutAReadingTokenThePageSaysWhyAndAsksForOneThenKeepsItInTheTab)
{
    inicia();
    const Recusa& caso = GetParam();
    // The unknown case uses an arbitrary string that the front has no record of.
    const QByteArray token = caso.token == Recusa::Token::DoPdv ? kTokenPdv : "um-token-qualquer";
    // With no token at all there is no fragment, so the page never calls the API.
    navegador->abre(
        endereco(caso.token == Recusa::Token::Nenhum ? QByteArray() : "#token=" + token));
    // The entry form must appear in every case.
    ASSERT_TRUE(navegador->esperaAte(u"!document.getElementById('entrada').hidden"_s).toBool());
    // Only waited for when a warning is expected. Otherwise the empty text is checked at once.
    if (!caso.aviso.isEmpty()) {
        navegador->esperaAte(u"document.getElementById('aviso').textContent"_s);
    }
    EXPECT_EQ(texto(u"#aviso"_s), caso.aviso);
    // A refused token is not tried again.
    EXPECT_EQ(chamadasDaApi(), caso.token == Recusa::Token::Nenhum ? 0 : 1);
    EXPECT_FALSE(visivel(u"painel"_s));
    // A refused token is neither kept in session storage nor left in the hash.
    EXPECT_TRUE(navegador->avalia(u"sessionStorage.length === 0"_s).toBool());
    EXPECT_EQ(navegador->avalia(u"location.hash"_s).toString(), QString());

    // The reading token is typed into the field and the form is submitted the way a user would.
    navegador->avalia(u"document.getElementById('campo').value = '%1';"
                      "document.querySelector('#entrada button').click()"_s.arg(
                          QString::fromLatin1(kTokenLeitura)));
    ASSERT_TRUE(
        navegador->esperaAte(u"document.querySelector('#aparelhos tbody').textContent !== ''"_s)
            .toBool())
        << texto(u"body"_s).toStdString();
    // An empty device registry shows a single row with a single message cell.
    EXPECT_EQ(aparelhos(), QList<QStringList>{{u"Nenhum aparelho no cadastro."_s}});
    EXPECT_FALSE(visivel(u"entrada"_s));

    // Loaded again without a fragment, the tab still has the token.
    navegador->abre(endereco());
    ASSERT_TRUE(
        navegador->esperaAte(u"document.querySelector('#aparelhos tbody').textContent !== ''"_s)
            .toBool());
    EXPECT_TRUE(visivel(u"painel"_s));
    // Checked without waiting, so both hiding the panel and clearing storage have to happen within
    // the click handler.
    navegador->avalia(u"document.getElementById('sair').click()"_s);
    EXPECT_TRUE(visivel(u"entrada"_s));
    EXPECT_TRUE(navegador->avalia(u"sessionStorage.length === 0"_s).toBool());
}

// The case names become the test names.
INSTANTIATE_TEST_SUITE_P(
    Casos, TokenDaPagina,
    ::testing::Values(
        Recusa{"NoToken", Recusa::Token::Nenhum, {}},
        Recusa{"UnknownToken", Recusa::Token::Desconhecido,
               u"Token recusado (token ausente ou desconhecido): informe um token de leitura "
               "válido."_s},
        Recusa{"PointOfSaleToken", Recusa::Token::DoPdv,
               u"Este token não permite ler o estado do pool (o token de pdv não permite esta "
               "operação): informe um token de leitura."_s}),
    [](const ::testing::TestParamInfo<Recusa>& aInfo) { return std::string(aInfo.param.nome); });

TEST_F(PaginaDeEstado, WhatTheTablesHoldIsShownAsTextNeverAsMarkup)
{
    // Each value carries markup, and the page has to show it as literal text.
    const QString serie = u"<i>900000009</i>"_s;
    const QString motivo = u"<script>document.title='x'</script>"_s;
    const QString descricao = u"<u>vorantis</u> & <b>outro</b>"_s;
    const QString venda = u"<b>V-1</b>"_s;
    const QString mensagem = u"<img src=x onerror=\"document.title='x'\"> falhou"_s;
    // Status 'I' keeps the service from driving this device.
    aparelhoDeOutroMonitor(serie, u"I"_s);
    dono(serie, descricao);
    quarentena(serie, motivo);
    CupomDeTeste cupom;
    cupom.status = u"P"_s;
    cupom.nVenda = venda;
    const qint32 id = banco.insereCupom(cupom);
    // The coupon is turned into an error with no device, so its message appears in the outcomes
    // table.
    banco.executa(u"UPDATE TB_CUPOM SET STATUS_CUPOM = 'E', MENSAGEM = :M, "
                  "NUMERO_SERIE_SAT = NULL WHERE ID = :ID"_s,
                  {{u"M"_s, mensagem}, {u"ID"_s, id}});
    inicia();

    navegador->abre(endereco("#token=" + kTokenLeitura));
    ASSERT_TRUE(esperaCupom(id));
    const QStringList linha = linhaDoCupom(id);
    EXPECT_EQ(linha.value(3), venda);
    EXPECT_EQ(linha.value(5), u"falhou"_s);
    EXPECT_EQ(linha.value(6), mensagem);
    const QList<QStringList> aparelhos = this->aparelhos();
    ASSERT_EQ(aparelhos.size(), 1);
    EXPECT_EQ(aparelhos[0].value(0), serie);
    EXPECT_TRUE(aparelhos[0].value(3).endsWith(motivo)) << aparelhos[0].value(3).toStdString();
    EXPECT_EQ(aparelhos[0].value(4), descricao);
    // No element of these tags inside main means every value was inserted as text.
    EXPECT_EQ(navegador
                  ->avalia(u"document.querySelectorAll('main i, main u, main b, main img, "
                           "main script').length"_s)
                  .toInt(),
              0);
    // An unchanged title shows that neither the script nor the onerror handler ran.
    EXPECT_EQ(navegador->avalia(u"document.title"_s).toString(), u"Vorantis — estado do pool"_s);
}

} // namespace
