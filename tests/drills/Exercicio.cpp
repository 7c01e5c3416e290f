/*
 * Implements the drill fixture. SetUp writes the test settings with a 1-second monitoring interval
 * and a short quarantine. Devices are emulated, and each is registered as a database row pointing
 * at its emulated library. Sales are inserted as numbered rows, and services are started as
 * processes through inicia, terminaTudo or mataAoAcaso. processadas polls the table to decide when
 * to stop waiting. esperaUmCupomPorVenda is the final check: it compares every sale row with the
 * coupons the emulators report as issued.
 */
#include "Exercicio.h"

#include "config/HelperIni.h"

#include <QSet>

using namespace Qt::StringLiterals;

void Exercicio::SetUp()
{
    ConfiguracaoDeTeste().grava();
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, ChavesIni::kIntervaloMonitoramento,
                              u"1"_s);
    // A device whose library crashed is set aside for a second, not thirty: a drill lasts
    // seconds.
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, u"QUARENTENA_APARELHO"_s, u"1"_s);
}

// aparelhos is a std::list, so the returned reference stays valid as more devices are added. The
// row copies the emulator's library path and activation code, which ties the database row to this
// emulator.
DispositivoEmulado& Exercicio::registraAparelho(const QString& aSerie, int aLatenciaMs,
                                                ConfiguracaoEmulador aConfiguracao)
{
    aConfiguracao.numeroSerie = aSerie;
    aConfiguracao.latenciaMs = aLatenciaMs;
    DispositivoEmulado& aparelho =
        aparelhos.emplace_back(pastaDosAparelhos.arquivo(aSerie), aConfiguracao);
    AparelhoDeTeste linha;
    linha.numeroSerie = aSerie;
    linha.caminhoDll = aparelho.caminhoBiblioteca();
    linha.codigoAtivacao = aConfiguracao.codigoAtivacao;
    banco.insereAparelho(linha);
    return aparelho;
}

QList<qint32> Exercicio::insereVendas(int aQuantidade)
{
    QList<qint32> ids;
    for (int i = 0; i < aQuantidade; ++i) {
        CupomDeTeste venda;
        // Sale numbers start at 1001, which is why drill messages name the first sale "Venda
        // 1001".
        venda.nVenda = QString::number(1001 + i);
        venda.xml = vendaDeAmostra();
        ids << banco.insereCupom(venda);
    }
    return ids;
}

// Counts every processed sale in the whole table, not only the ids given, capped at the number of
// ids: 32 processed rows with 30 ids reads as 30.
int Exercicio::processadas(const QList<qint32>& aIds)
{
    const auto linhas = banco.consulta(
        u"SELECT COUNT(*) AS N FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO = 'P' AND TIPO_CUPOM = 'V'"_s);
    const int n = linhas.first().value(u"N"_s).toInt();
    return qMin(n, static_cast<int>(aIds.size()));
}

std::unique_ptr<ServicoEmExercicio> Exercicio::inicia(ServicoEmExercicio::Saida aSaida)
{
    return std::make_unique<ServicoEmExercicio>(trabalho.caminho(), base.caminho(), aSaida);
}

void Exercicio::mataAoAcaso(const QList<qint32>& aIds, int aMaximo, QRandomGenerator& aSorteio,
                            Mortes& aMortes)
{
    // Each service lives 1000 to 1899 ms, since bounded(900) yields 0 to 899, and the loop also
    // stops once every sale is processed.
    while (aMortes.quantas < aMaximo && processadas(aIds) < aIds.size()) {
        auto servico = inicia();
        // The first pass starts one interval (1 s) after the start.
        servico->aguarda(1000 + aSorteio.bounded(900));
        if (!servico->rodando())
            FAIL() << servico->relato().toStdString();
        servico->mata();
        aMortes.saidas << servico->saida();
        ++aMortes.quantas;
    }
}

std::unique_ptr<ServicoEmExercicio> Exercicio::terminaTudo(const QList<qint32>& aIds, int aLimiteMs)
{
    // The outcome of the wait is ignored; callers check rodando() and the rows themselves.
    std::unique_ptr<ServicoEmExercicio> servico = inicia();
    servico->esperaAte([&] { return processadas(aIds) == aIds.size(); }, aLimiteMs);
    return servico;
}

void Exercicio::esperaUmCupomPorVenda(const QList<qint32>& aIds)
{
    // Duplicate keys collapse in the set, so a set smaller than the id list means two sales share
    // one coupon.
    QSet<QString> chaves;
    for (const qint32 id : aIds) {
        const QVariantMap linha = banco.cupom(id);
        SCOPED_TRACE(linha.value(u"N_VENDA"_s).toString().toStdString());
        EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
        EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s)
            << linha.value(u"MENSAGEM"_s).toString().toStdString();
        const QString chave = linha.value(u"CHAVE"_s).toString();
        EXPECT_EQ(chave.size(), 44);
        chaves.insert(chave);
    }
    EXPECT_EQ(chaves.size(), aIds.size()) << "two sales hold the same coupon";
    int emitidos = 0;
    // The sum over all emulators must equal the number of sales, which catches a coupon that was
    // issued, for example by a killed service, but never reached a row.
    for (const DispositivoEmulado& aparelho : aparelhos)
        emitidos += cuponsEmitidos(aparelho);
    EXPECT_EQ(emitidos, aIds.size()) << "the devices issued a coupon that no row holds";
    EXPECT_TRUE(banco.consulta(u"SELECT * FROM TB_CUPOM_EM_ANDAMENTO"_s).isEmpty());
}
