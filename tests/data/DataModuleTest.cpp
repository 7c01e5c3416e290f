/*
 * Checks the data module against a real database: the connection it opens, the queue of waiting
 * coupons and the columns read from it, and the reading of devices in use. It also covers counting
 * attempts on waiting rows, the per-serial count of authorisations, and writing a claim's result
 * or error. Tests insert rows through `banco`, act through `modulo`, and read the tables back
 * through `banco`. Several tests also check that these operations leave the module's open query
 * cursors where they were.
 */
#include "ComBanco.h"
#include "data/Letras.h"
#include "data/ResultadoCupom.h"

namespace
{

const QString ID = QStringLiteral("ID");

class DataModuleTest : public ComBanco
{
};

TEST_F(DataModuleTest, CriacaoAbreAConexaoNoBancoDoConfigIni)
{
    modulo.DataModuleCreate();
    EXPECT_TRUE(modulo.conexao.Connected());
    // The module connects on creation and opens the same database file that `banco` created.
    EXPECT_EQ(modulo.conexao.Database(), banco.caminho());
}

// tipo, status and xml are QVariant so that a case can insert a null. naVenda and noCancelamento
// say whether the row must appear in each queue.
struct CasoFila {
    const char* nome;
    QVariant tipo;
    QVariant status;
    QVariant xml;
    bool naVenda;
    bool noCancelamento;
};

void PrintTo(const CasoFila& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class FilaTest : public ComBanco, public ::testing::WithParamInterface<CasoFila>
{
};

// Each case inserts one coupon and loads both queues in turn, checking for its id in qryCupom's ID
// column.
TEST_P(FilaTest, CarregaSoOsCuponsAguardandoDoTipoPedidoComDocumento)
{
    const CasoFila& caso = GetParam();
    CupomDeTeste cupom;
    cupom.tipo = caso.tipo;
    cupom.status = caso.status;
    cupom.xml = caso.xml;
    const QString id = QString::number(banco.insereCupom(cupom));

    modulo.doCarregaFila(Letras::kVenda);
    EXPECT_EQ(coluna(modulo.qryCupom, ID).contains(id), caso.naVenda);
    modulo.doCarregaFila(Letras::kCancelamento);
    EXPECT_EQ(coluna(modulo.qryCupom, ID).contains(id), caso.noCancelamento);
}

// Only a waiting row ('A') whose type matches the queue and whose document is non-empty is loaded.
// An empty or null document, an unknown type or a null status keeps it out of both queues.
INSTANTIATE_TEST_SUITE_P(
    Casos, FilaTest,
    ::testing::Values(CasoFila{"vendaAguardando", QStringLiteral("V"), QStringLiteral("A"),
                               QStringLiteral("<CFe/>"), true, false},
                      CasoFila{"cancelamentoAguardando", QStringLiteral("C"), QStringLiteral("A"),
                               QStringLiteral("<CFe/>"), false, true},
                      CasoFila{"vendaProcessada", QStringLiteral("V"), QStringLiteral("P"),
                               QStringLiteral("<CFe/>"), false, false},
                      CasoFila{"cancelamentoProcessado", QStringLiteral("C"), QStringLiteral("P"),
                               QStringLiteral("<CFe/>"), false, false},
                      CasoFila{"documentoVazio", QStringLiteral("V"), QStringLiteral("A"),
                               QStringLiteral(""), false, false},
                      CasoFila{"documentoNulo", QStringLiteral("C"), QStringLiteral("A"),
                               QVariant(), false, false},
                      CasoFila{"tipoDesconhecido", QStringLiteral("X"), QStringLiteral("A"),
                               QStringLiteral("<CFe/>"), false, false},
                      CasoFila{"statusNulo", QStringLiteral("V"), QVariant(),
                               QStringLiteral("<CFe/>"), false, false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(DataModuleTest, FilaTrazAsColunasQueOsPassesLeem)
{
    CupomDeTeste cancelamento;
    cancelamento.tipo = QStringLiteral("C");
    cancelamento.nVenda = QStringLiteral("000123");
    cancelamento.numeroCaixa = 7;
    cancelamento.numeroSerieSat = 900004019;
    cancelamento.xml = QStringLiteral("<CFe><infCFe Id=\"CFe3515\"/></CFe>");
    const qint32 id = banco.insereCupom(cancelamento);

    // The key is stored with spaces around it and comes back trimmed. A cancellation with status
    // 'E' is still queued while it waits.
    banco.executa(QStringLiteral("UPDATE TB_CUPOM SET CHAVE = '  CFe3515  ', STATUS_CUPOM = 'E', "
                                 "CODIGO_RETORNO = 7001 WHERE ID = :ID"),
                  {{ID, id}});

    const QList<TCupomDaFila> fila = modulo.fila.aguardando(Letras::kCancelamento);
    ASSERT_EQ(fila.size(), 1);
    const TCupomDaFila& lido = fila.first();
    EXPECT_EQ(lido.id, id);
    EXPECT_EQ(lido.tipo, QStringLiteral("C"));
    EXPECT_EQ(lido.nVenda, QStringLiteral("000123"));
    EXPECT_EQ(lido.numeroCaixa, 7);
    // The serial is stored as a number and read as text.
    EXPECT_EQ(lido.numeroSerieSat, QStringLiteral("900004019"));
    EXPECT_EQ(lido.chave, QStringLiteral("CFe3515"));
    EXPECT_EQ(lido.statusCupom, QStringLiteral("E"));
    EXPECT_EQ(lido.retorno, 7001);
    // tamanho is the document's size in UTF-8 bytes, not its number of characters.
    EXPECT_EQ(lido.tamanho, cancelamento.xml.toString().toUtf8().size());
    EXPECT_EQ(lido.descricao(), QStringLiteral("Cancelamento da Venda 000123"));
    // The claim returns the stored document unchanged.
    EXPECT_EQ(
        modulo.fila.reserva(id, Letras::kCancelamento, QStringLiteral("900004019"), 1).documento,
        cancelamento.xml.toString());
}

TEST_F(DataModuleTest, FilaSemCuponsFicaAbertaEVazia)
{
    // An empty queue is still opened. Callers can test Eof or read a field, which is null, without
    // checking Active first.
    modulo.doCarregaFila(Letras::kVenda);
    EXPECT_TRUE(modulo.qryCupom.Active());
    EXPECT_TRUE(modulo.qryCupom.IsEmpty());
    EXPECT_TRUE(modulo.qryCupom.Eof());
    EXPECT_TRUE(modulo.qryCupom.FieldByName(ID).IsNull());
}

TEST_F(DataModuleTest, AparelhosEmUsoVemDoMenosUsadoAoMaisUsado)
{
    // The same AparelhoDeTeste is reused, so fields carry over. Status is set back to 'A' for the
    // third device.
    AparelhoDeTeste a;
    a.numeroSerie = QStringLiteral("5");
    a.autorizacoes = 5;
    banco.insereAparelho(a);
    a.numeroSerie = QStringLiteral("0");
    a.autorizacoes = 0;
    a.status = QStringLiteral("I");
    banco.insereAparelho(a);
    a.numeroSerie = QStringLiteral("2");
    a.autorizacoes = 2;
    a.status = QStringLiteral("A");
    banco.insereAparelho(a);

    QStringList series;
    for (const TAparelhoSat& aparelho : modulo.doLeAparelhos())
        series << aparelho.numeroSerie;
    // The inactive device "0" is left out, and the rest come by AUTORIZACOES ascending: 2 before
    // 5.
    EXPECT_EQ(series, QStringList({QStringLiteral("2"), QStringLiteral("5")}));
}

TEST_F(DataModuleTest, AparelhoEspecificoSoQuandoEmUso)
{
    AparelhoDeTeste a;
    a.numeroSerie = QStringLiteral("111");
    a.caminhoDll = QStringLiteral("/opt/sat/um.so");
    a.chamadaDll = QStringLiteral("CODEC");
    a.codigoAtivacao = QStringLiteral("senha do sat");
    a.versao = QStringLiteral("0,08");
    banco.insereAparelho(a);
    a.numeroSerie = QStringLiteral("222");
    a.status = QStringLiteral("I");
    banco.insereAparelho(a);

    // Every column reaches the result, and qryAparelhoSAT is left holding just that device.
    const std::optional<TAparelhoSat> lido = modulo.doLeAparelho(QStringLiteral("111"));
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->numeroSerie, QStringLiteral("111"));
    EXPECT_EQ(lido->caminhoDll, QStringLiteral("/opt/sat/um.so"));
    EXPECT_EQ(lido->chamadaDll, QStringLiteral("CODEC"));
    EXPECT_EQ(lido->codigoAtivacao, QStringLiteral("senha do sat"));
    EXPECT_EQ(lido->versao, QStringLiteral("0,08"));
    EXPECT_EQ(lido->status, QStringLiteral("A"));
    EXPECT_EQ(modulo.qryAparelhoSAT.RecordCount(), 1);

    // A device with status 'I' and a serial with no row both give an empty optional and an empty
    // query.
    for (const QString& serie : {QStringLiteral("222"), QStringLiteral("333")}) {
        EXPECT_FALSE(modulo.doLeAparelho(serie)) << serie.toStdString();
        EXPECT_TRUE(modulo.qryAparelhoSAT.IsEmpty()) << serie.toStdString();
    }
}

TEST_F(DataModuleTest, TentativasNulasChegamComoZeroEUmaTentativaAsLevaAUm)
{
    const qint32 id = banco.insereCupom();
    QList<qint32> vistas;
    // The callback records the attempts it was given. A null TENTATIVAS reaches it as 0, so the
    // two calls see 0 and then 1.
    const auto contaUma = [&](const TCupomEmEspera& aCupom) {
        vistas << aCupom.tentativas;
        return maisUmaTentativa(aCupom);
    };
    EXPECT_TRUE(modulo.doMudaCupomEmEspera(id, contaUma));
    EXPECT_EQ(banco.cupom(id).value(QStringLiteral("TENTATIVAS")).toInt(), 1);
    EXPECT_TRUE(modulo.doMudaCupomEmEspera(id, contaUma));
    EXPECT_EQ(banco.cupom(id).value(QStringLiteral("TENTATIVAS")).toInt(), 2);
    EXPECT_EQ(vistas, (QList<qint32>{0, 1}));
}

TEST_F(DataModuleTest, TentativaDeCupomInexistenteNaoEscreveNadaESemErro)
{
    bool decidido = false;
    // For an id with no row, the callback is never called, nothing is written and no error is
    // raised.
    EXPECT_FALSE(modulo.doMudaCupomEmEspera(424242, [&](const TCupomEmEspera& aCupom) {
        decidido = true;
        return maisUmaTentativa(aCupom);
    }));
    EXPECT_FALSE(decidido);
    EXPECT_TRUE(banco.consulta(QStringLiteral("SELECT ID FROM TB_CUPOM")).isEmpty());
}

TEST_F(DataModuleTest, AReservaContaAAutorizacaoEmTodasAsLinhasDaSerieQualquerStatus)
{
    AparelhoDeTeste a;
    a.numeroSerie = QStringLiteral("77");
    a.autorizacoes = QVariant();
    const qint32 nulo = banco.insereAparelho(a);
    a.status = QStringLiteral("I");
    a.autorizacoes = 4;
    // The serial is still 77 here, so two rows share it, one of them inactive.
    const qint32 inativo = banco.insereAparelho(a);
    a.numeroSerie = QStringLiteral("78");
    const qint32 outro = banco.insereAparelho(a);
    const qint32 venda = banco.insereCupom();
    const qint32 semAparelho = banco.insereCupom();

    // The claim adds one to every row with serial 77, whatever its status: null becomes 1 and 4
    // becomes 5. The row with serial 78 is untouched.
    ASSERT_TRUE(modulo.fila.reserva(venda, Letras::kVenda, QStringLiteral("77"), 1));
    EXPECT_EQ(banco.aparelho(nulo).value(QStringLiteral("AUTORIZACOES")).toInt(), 1);
    EXPECT_EQ(banco.aparelho(inativo).value(QStringLiteral("AUTORIZACOES")).toInt(), 5);
    EXPECT_EQ(banco.aparelho(outro).value(QStringLiteral("AUTORIZACOES")).toInt(), 4);

    // A claim on a serial with no device row still succeeds and changes no count.
    EXPECT_TRUE(modulo.fila.reserva(semAparelho, Letras::kVenda, QStringLiteral("999"), 1));
    EXPECT_EQ(banco.aparelho(outro).value(QStringLiteral("AUTORIZACOES")).toInt(), 4);
    EXPECT_EQ(banco.aparelho(nulo).value(QStringLiteral("AUTORIZACOES")).toInt(), 1);
}

// The statements a pass runs again and again are prepared once; the next pass prepares them
// again, so that a trigger an upgrade created meanwhile fires for its rows.
TEST_F(DataModuleTest, UmGatilhoCriadoDepoisDoPreparoValeDesdeOPasseSeguinte)
{
    AparelhoDeTeste a;
    a.numeroSerie = QStringLiteral("77");
    banco.insereAparelho(a);
    const qint32 antes = banco.insereCupom();
    const qint32 depois = banco.insereCupom();
    ASSERT_TRUE(modulo.fila.reserva(antes, Letras::kVenda, QStringLiteral("77"), 1));
    modulo.fila.libera(antes, 1);

    // The table and the trigger are created through isql, apart from the module's connection and
    // after its statements were prepared.
    banco.isql(QStringLiteral(
        "CREATE TABLE TB_MARCA (ID INTEGER);\nSET TERM ^ ;\nCREATE TRIGGER TR_MARCA FOR "
        "TB_CUPOM_EM_ANDAMENTO AFTER INSERT AS BEGIN INSERT INTO TB_MARCA VALUES "
        "(NEW.ID_CUPOM); END^\nSET TERM ; ^\nCOMMIT;\n"));
    // The module's prepared statements are dropped, so the next claim prepares them again and the
    // new trigger fires for its insert.
    modulo.conexao.esqueceComandos();
    ASSERT_TRUE(modulo.fila.reserva(depois, Letras::kVenda, QStringLiteral("77"), 2));

    const auto marcas = banco.consulta(QStringLiteral("SELECT ID FROM TB_MARCA"));
    ASSERT_EQ(marcas.size(), 1);
    // Only the claim made after the trigger exists is marked.
    EXPECT_EQ(marcas.first().value(ID).toInt(), depois);
}

TEST_F(DataModuleTest, OFimDaReservaGravaOResultadoOuOErroSoNaLinhaDoId)
{
    const qint32 alvo = banco.insereCupom();
    const qint32 recusado = banco.insereCupom();
    const qint32 vizinho = banco.insereCupom();

    ASSERT_TRUE(modulo.fila.reserva(alvo, Letras::kVenda, QStringLiteral("900004019"), 555111));
    TResultadoCupom resultado;
    resultado.numero = 1234;
    resultado.serie = 900004019;
    resultado.sessao = 555111;
    resultado.retorno = 6000;
    resultado.chave = QStringLiteral("CFe35150861099008000141599000004019000012345678");
    resultado.xml = QStringLiteral("<CFe>autorizado</CFe>");
    resultado.mensagem = QStringLiteral("Emitido com sucesso");
    // The result is written only to the row whose claim matches id and session 555111.
    modulo.fila.finaliza(alvo, 555111, resultado, true);
    QVariantMap linha = banco.cupom(alvo);
    EXPECT_EQ(linha.value(QStringLiteral("NUMERO_CUPOM")).toInt(), 1234);
    EXPECT_EQ(linha.value(QStringLiteral("NUMERO_SERIE_SAT")).toLongLong(), 900004019);
    EXPECT_EQ(linha.value(QStringLiteral("NUMERO_SESSAO")).toInt(), 555111);
    EXPECT_EQ(linha.value(QStringLiteral("CODIGO_RETORNO")).toInt(), 6000);
    EXPECT_EQ(linha.value(QStringLiteral("CHAVE")).toString(),
              QStringLiteral("CFe35150861099008000141599000004019000012345678"));
    EXPECT_EQ(linha.value(QStringLiteral("XML_AUTORIZADO")).toString(),
              QStringLiteral("<CFe>autorizado</CFe>"));
    EXPECT_EQ(linha.value(QStringLiteral("MENSAGEM")).toString(),
              QStringLiteral("Emitido com sucesso"));
    EXPECT_EQ(linha.value(QStringLiteral("STATUS_PROCESSAMENTO")).toString(), QStringLiteral("P"));
    EXPECT_EQ(linha.value(QStringLiteral("STATUS_CUPOM")).toString(), QStringLiteral("F"));

    ASSERT_TRUE(modulo.fila.reserva(recusado, Letras::kVenda, QStringLiteral("900004019"), 2));
    // The error path writes the message and 'E' but no result, so NUMERO_CUPOM stays null.
    modulo.fila.finalizaComErro(recusado, 2, QStringLiteral("[ERRO MONITOR VENDAS] falhou"), true);
    linha = banco.cupom(recusado);
    EXPECT_EQ(linha.value(QStringLiteral("MENSAGEM")).toString(),
              QStringLiteral("[ERRO MONITOR VENDAS] falhou"));
    EXPECT_EQ(linha.value(QStringLiteral("STATUS_PROCESSAMENTO")).toString(), QStringLiteral("P"));
    EXPECT_EQ(linha.value(QStringLiteral("STATUS_CUPOM")).toString(), QStringLiteral("E"));
    EXPECT_FALSE(linha.value(QStringLiteral("NUMERO_CUPOM")).isValid());

    const QVariantMap intocado = banco.cupom(vizinho);
    EXPECT_EQ(intocado.value(QStringLiteral("STATUS_PROCESSAMENTO")).toString(),
              QStringLiteral("A"));
    EXPECT_FALSE(intocado.value(QStringLiteral("MENSAGEM")).isValid());
    EXPECT_FALSE(intocado.value(QStringLiteral("NUMERO_CUPOM")).isValid());

    modulo.doCarregaFila(Letras::kVenda);
    // Both ended rows leave the queue, and only the untouched neighbour remains.
    EXPECT_EQ(coluna(modulo.qryCupom, ID), QStringList{QString::number(vizinho)});
}

TEST_F(DataModuleTest, OperacoesIsoladasNaoMexemNasLeiturasEmAndamento)
{
    AparelhoDeTeste a;
    for (const char* serie : {"10", "20", "30"}) {
        a.numeroSerie = QString::fromLatin1(serie);
        banco.insereAparelho(a);
    }
    const qint32 cupom1 = banco.insereCupom();
    banco.insereCupom();

    modulo.doCarregaFila(Letras::kVenda);
    modulo.doCarregaAparelhos();
    // After one Next, each cursor's RecNo reads 1. The operations below must leave both cursors on
    // that record.
    modulo.qryAparelhoSAT.Next();
    modulo.qryCupom.Next();
    const QString aparelhoAtual =
        modulo.qryAparelhoSAT.FieldByName(QStringLiteral("NUMERO_SERIE")).AsString();
    const QString cupomAtual = modulo.qryCupom.FieldByName(ID).AsString();

    // Counting an attempt, claiming and ending with an error all run apart from the two open
    // queries, so their positions survive.
    EXPECT_TRUE(modulo.doMudaCupomEmEspera(cupom1, maisUmaTentativa));
    EXPECT_EQ(banco.cupom(cupom1).value(QStringLiteral("TENTATIVAS")).toInt(), 1);
    ASSERT_TRUE(modulo.fila.reserva(cupom1, Letras::kVenda, aparelhoAtual, 1));
    modulo.fila.finalizaComErro(cupom1, 1, QStringLiteral("x"), true);

    EXPECT_EQ(modulo.qryAparelhoSAT.RecNo(), 1);
    EXPECT_EQ(modulo.qryAparelhoSAT.FieldByName(QStringLiteral("NUMERO_SERIE")).AsString(),
              aparelhoAtual);
    EXPECT_EQ(modulo.qryCupom.RecNo(), 1);
    EXPECT_EQ(modulo.qryCupom.FieldByName(ID).AsString(), cupomAtual);
}

TEST_F(DataModuleTest, CargaDeUmAparelhoEncerraAPercorridaDosAparelhos)
{
    AparelhoDeTeste a;
    for (const char* serie : {"10", "20"}) {
        a.numeroSerie = QString::fromLatin1(serie);
        banco.insereAparelho(a);
    }
    modulo.doCarregaAparelhos();
    ASSERT_EQ(modulo.qryAparelhoSAT.RecordCount(), 2);
    // Loading one device replaces what qryAparelhoSAT held, so the earlier walk over both devices
    // ends.
    modulo.doCarregaAparelhoEspecifico(QStringLiteral("20"));
    EXPECT_EQ(coluna(modulo.qryAparelhoSAT, QStringLiteral("NUMERO_SERIE")),
              QStringList{QStringLiteral("20")});
}

TEST_F(DataModuleTest, NovoAparelhoNasceEmUsoComZeroAutorizacoes)
{
    modulo.qryCrudSAT.Open();
    // Append fills the defaults, STATUS 'A' and AUTORIZACOES 0, before any value is set. The five
    // text columns are then filled before Post.
    modulo.qryCrudSAT.Append();
    EXPECT_EQ(modulo.qryCrudSAT.FieldByName(QStringLiteral("STATUS")).AsString(),
              QStringLiteral("A"));
    EXPECT_EQ(modulo.qryCrudSAT.FieldByName(QStringLiteral("AUTORIZACOES")).AsInteger(), 0);
    for (const char* c :
         {"NUMERO_SERIE", "CAMINHO_DLL", "CHAMADA_DLL", "CODIGO_ATIVACAO", "VERSAO"})
        modulo.qryCrudSAT.setFieldValue(QString::fromLatin1(c),
                                        TValor::deTexto(QStringLiteral("1")));
    modulo.qryCrudSAT.Post();

    // After Post the ID field holds the generated id, which is used to read the row back and to
    // find it among the devices in use.
    const qint32 id = modulo.qryCrudSAT.FieldByName(ID).AsInteger();
    const QVariantMap linha = banco.aparelho(id);
    EXPECT_EQ(linha.value(QStringLiteral("STATUS")).toString(), QStringLiteral("A"));
    EXPECT_EQ(linha.value(QStringLiteral("AUTORIZACOES")).toInt(), 0);
    modulo.doCarregaAparelhos();
    EXPECT_EQ(coluna(modulo.qryAparelhoSAT, ID), QStringList{QString::number(id)});
}

} // namespace
