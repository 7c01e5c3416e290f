/*
 * Checks the grants of the service and point-of-sale roles. Each case runs one SQL statement as
 * one of two users owned by the fixture, either with its role or, for Nenhum, without any role.
 * The outcome must be either no error or a "no permission" refusal that names a given table,
 * column or generator. Before each case the fixture grants the roles twice, inserts one coupon
 * with a sale number and one device, and puts that coupon's ID in place of %ID in the statement. A
 * second fixture checks that user names which are not plain names make the grant step throw before
 * any role is created.
 */
#include "common/Erro.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"
#include "support/UsuarioDoBanco.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Nenhum connects as the point-of-sale user but sets no role.
enum class Papel { Servico, Pdv, Nenhum };

// The caso field becomes the test's name suffix, so it must be unique and contain only letters,
// digits or underscores.
struct Comando {
    const char* caso;
    Papel papel;
    QString sql;
    // Empty: the server runs it. Otherwise the object named in the server's refusal.
    QString recusadoEm;
};

// Makes gtest print a case by its name rather than dumping its raw bytes.
void PrintTo(const Comando& aComando, std::ostream* aSaida)
{
    *aSaida << aComando.caso;
}

// A database with the roles of db/grants.sql, given by scripts/grant-database (twice, as a
// re-run after an upgrade does) to a service user and a point-of-sale user of the test's own.
class Permissoes : public ::testing::TestWithParam<Comando>
{
protected:
    void SetUp() override
    {
        // If the second grant run throws, SetUp fails and every case fails with it, so granting
        // must cope with roles and grants that already exist.
        const QStringList argumentos{u"--servico"_s, servico.nome(), u"--pdv"_s, pdv.nome()};
        concedePapeis(banco.caminho(), argumentos);
        concedePapeis(banco.caminho(), argumentos);
        CupomDeTeste cupom;
        // The seeded coupon uses sale number 100, which differs from the 101 inserted by the till
        // case.
        cupom.nVenda = u"100"_s;
        // This ID replaces %ID in every statement.
        idCupom = banco.insereCupom(cupom);
        banco.insereAparelho();
    }

    // Runs the statement as the role's user, with the role, the way the programs connect.
    QString executaComo(Papel aPapel, const QString& aSql)
    {
        // Pdv and Nenhum both connect as the point-of-sale user.
        const UsuarioDoBanco& usuario = aPapel == Papel::Servico ? servico : pdv;
        TConexao conexao;
        conexao.setDatabase(banco.caminho());
        conexao.setUserName(usuario.nome());
        conexao.setPassword(usuario.senha());
        // With Nenhum the connection carries no role, so none of the role's grants apply.
        if (aPapel != Papel::Nenhum)
            conexao.setRole(aPapel == Papel::Servico ? u"VORANTIS_SERVICO"_s : u"VORANTIS_PDV"_s);
        // Errors from connecting, preparing or running are all caught as std::exception and
        // returned as the message text.
        try {
            TConsulta comando(conexao);
            // The copy is needed because QString::replace modifies in place and aSql is const. For
            // example, "WHERE ID = %ID" becomes "WHERE ID = 1" when idCupom is 1.
            comando.setSQL(QString(aSql).replace(u"%ID"_s, QString::number(idCupom)));
            // Statements that start with SELECT, including "SELECT NEXT VALUE FOR ...", are opened
            // as queries. All others are executed.
            if (aSql.startsWith(u"SELECT"_s))
                comando.Open();
            else
                comando.ExecSQL();
            // An empty string is how success is reported to the test.
            return {};
        } catch (const std::exception& e) {
            return mensagemDe(e);
        }
    }

    // Members are initialised in declaration order. banco must come before servico and pdv, whose
    // initialisers read banco.caminho().
    DiretorioDeTrabalho diretorio;
    BancoDeTeste banco;
    UsuarioDoBanco servico{banco.caminho()};
    UsuarioDoBanco pdv{banco.caminho()};
    qint32 idCupom = 0;
};

TEST_P(Permissoes, EachRoleDoesItsWorkAndNothingMore)
{
    const Comando& comando = GetParam();
    const QString falha = executaComo(comando.papel, comando.sql);
    // An empty recusadoEm means the statement must run, so no error text is expected.
    if (comando.recusadoEm.isEmpty()) {
        EXPECT_EQ(falha, QString());
    } else {
        // The refusal must mention both "no permission" and the object, for example
        // TB_APARELHO_SAT.CAMINHO_DLL for the column case.
        EXPECT_TRUE(falha.contains(u"no permission"_s)) << falha.toStdString();
        EXPECT_TRUE(falha.contains(comando.recusadoEm)) << falha.toStdString();
    }
}

// The service may read the queue, write results, lock and count on devices, and record claims,
// leases, sessions, quarantines and crashes. It is refused any change to a device's library path,
// any insert or delete of devices or coupons, any table drop, and any read of idempotency keys.
// The till may queue and read coupons and insert and read keys, but no other change succeeds for
// it. The till user without its role is refused even the inserts its role allows.
INSTANTIATE_TEST_SUITE_P(
    Casos, Permissoes,
    ::testing::Values(
        Comando{"ServiceReadsTheQueue",
                Papel::Servico,
                u"SELECT ID, XML_ENVIADO FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO = 'A'"_s,
                {}},
        Comando{"ServiceWritesTheResult",
                Papel::Servico,
                u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'P', STATUS_CUPOM = 'F', "
                "CHAVE = 'CFe1' WHERE ID = %ID"_s,
                {}},
        Comando{"ServiceLocksItsDevice",
                Papel::Servico,
                u"SELECT ID FROM TB_APARELHO_SAT WHERE NUMERO_SERIE = '900004019' WITH LOCK"_s,
                {}},
        Comando{"ServiceCountsAnAuthorisation",
                Papel::Servico,
                u"UPDATE TB_APARELHO_SAT SET AUTORIZACOES = COALESCE(AUTORIZACOES, 0) + 1"_s,
                {}},
        Comando{"ServiceClaimsACoupon",
                Papel::Servico,
                u"INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, NUMERO_SERIE, "
                "NUMERO_SESSAO, CONEXAO) VALUES (%ID, 'V', '900004019', 1, CURRENT_CONNECTION)"_s,
                {}},
        Comando{"ServiceTakesADeviceLease",
                Papel::Servico,
                u"UPDATE OR INSERT INTO TB_DONO_APARELHO (NUMERO_SERIE, DONO, BATIMENTO, EXPIRA) "
                "VALUES ('900004019', 'a', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) "
                "MATCHING (NUMERO_SERIE)"_s,
                {}},
        Comando{"ServiceRecordsASession",
                Papel::Servico,
                u"UPDATE OR INSERT INTO TB_SESSAO_APARELHO (NUMERO_SERIE, NUMERO_SESSAO, ORDEM) "
                "VALUES ('900004019', 7, NEXT VALUE FOR GEN_SESSAO_APARELHO) "
                "MATCHING (NUMERO_SERIE, NUMERO_SESSAO)"_s,
                {}},
        Comando{"ServiceQuarantinesADevice",
                Papel::Servico,
                u"UPDATE OR INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE) VALUES "
                "('900004019', 1, CURRENT_TIMESTAMP) MATCHING (NUMERO_SERIE)"_s,
                {}},
        Comando{"ServiceCountsACrash",
                Papel::Servico,
                u"UPDATE OR INSERT INTO TB_FALHA_APARELHO (NUMERO_SERIE, ID_CUPOM, FALHAS) VALUES "
                "('900004019', %ID, 1) MATCHING (NUMERO_SERIE, ID_CUPOM)"_s,
                {}},
        Comando{"ServiceCannotPointADeviceAtAnotherLibrary", Papel::Servico,
                u"UPDATE TB_APARELHO_SAT SET CAMINHO_DLL = '/tmp/plantada.so'"_s,
                u"TB_APARELHO_SAT.CAMINHO_DLL"_s},
        Comando{"ServiceCannotRegisterADevice", Papel::Servico,
                u"INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, CAMINHO_DLL) VALUES "
                "('1', '/tmp/plantada.so')"_s,
                u"TB_APARELHO_SAT"_s},
        Comando{"ServiceCannotDeleteADevice", Papel::Servico, u"DELETE FROM TB_APARELHO_SAT"_s,
                u"TB_APARELHO_SAT"_s},
        Comando{"ServiceCannotQueueACoupon", Papel::Servico,
                u"INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO) VALUES ('V', 'A')"_s,
                u"TB_CUPOM"_s},
        Comando{"ServiceCannotDeleteACoupon", Papel::Servico, u"DELETE FROM TB_CUPOM"_s,
                u"TB_CUPOM"_s},
        Comando{"ServiceCannotDropATable", Papel::Servico, u"DROP TABLE TB_CUPOM"_s, u"TB_CUPOM"_s},
        Comando{"TillQueuesACoupon",
                Papel::Pdv,
                u"INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, N_VENDA, NUMERO_CAIXA, "
                "XML_ENVIADO) VALUES ('V', 'A', '101', 2, '<CFe/>') RETURNING ID"_s,
                {}},
        Comando{"TillReadsItsRow",
                Papel::Pdv,
                u"SELECT STATUS_PROCESSAMENTO, STATUS_CUPOM, CHAVE, MENSAGEM FROM TB_CUPOM "
                "WHERE ID = %ID"_s,
                {}},
        Comando{"TillCannotMarkACouponDone", Papel::Pdv,
                u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'P' WHERE ID = %ID"_s, u"TB_CUPOM"_s},
        Comando{"TillCannotDeleteACoupon", Papel::Pdv, u"DELETE FROM TB_CUPOM WHERE ID = %ID"_s,
                u"TB_CUPOM"_s},
        Comando{"TillCannotReadActivationCodes", Papel::Pdv,
                u"SELECT CODIGO_ATIVACAO FROM TB_APARELHO_SAT"_s, u"TB_APARELHO_SAT"_s},
        Comando{"TillCannotClaimACoupon", Papel::Pdv,
                u"INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, NUMERO_SERIE, "
                "NUMERO_SESSAO, CONEXAO) VALUES (%ID, 'V', '900004019', 1, CURRENT_CONNECTION)"_s,
                u"TB_CUPOM_EM_ANDAMENTO"_s},
        Comando{"TillCannotDrawSessions", Papel::Pdv,
                u"SELECT NEXT VALUE FOR GEN_SESSAO_APARELHO FROM RDB$DATABASE"_s,
                u"GEN_SESSAO_APARELHO"_s},
        Comando{"TillRecordsAnIdempotencyKey",
                Papel::Pdv,
                u"INSERT INTO TB_CHAVE_IDEMPOTENCIA (CHAVE, RESUMO, ID_CUPOM) VALUES "
                "('caixa-2-venda-101', 'resumo', %ID)"_s,
                {}},
        Comando{"TillReadsAnIdempotencyKey",
                Papel::Pdv,
                u"SELECT RESUMO, ID_CUPOM FROM TB_CHAVE_IDEMPOTENCIA WHERE CHAVE = 'k'"_s,
                {}},
        Comando{"TillCannotPointAKeyAtAnotherCoupon", Papel::Pdv,
                u"UPDATE TB_CHAVE_IDEMPOTENCIA SET ID_CUPOM = %ID"_s, u"TB_CHAVE_IDEMPOTENCIA"_s},
        Comando{"TillCannotDeleteAKey", Papel::Pdv, u"DELETE FROM TB_CHAVE_IDEMPOTENCIA"_s,
                u"TB_CHAVE_IDEMPOTENCIA"_s},
        Comando{"ServiceCannotReadTheKeys", Papel::Servico,
                u"SELECT CHAVE FROM TB_CHAVE_IDEMPOTENCIA"_s, u"TB_CHAVE_IDEMPOTENCIA"_s},
        Comando{"TillUserWithoutItsRoleCannotRecordAKey", Papel::Nenhum,
                u"INSERT INTO TB_CHAVE_IDEMPOTENCIA (CHAVE, RESUMO, ID_CUPOM) VALUES "
                "('k', 'r', %ID)"_s,
                u"TB_CHAVE_IDEMPOTENCIA"_s},
        Comando{"TillUserWithoutItsRoleCannotQueue", Papel::Nenhum,
                u"INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO) VALUES ('V', 'A')"_s,
                u"TB_CUPOM"_s}),
    [](const ::testing::TestParamInfo<Comando>& aInfo) { return aInfo.param.caso; });

// A fresh database with no roles granted, used to check that the grant step refuses bad input.
class ConcessaoDePapeis : public ::testing::Test
{
protected:
    DiretorioDeTrabalho diretorio;
    BancoDeTeste banco;
};

TEST_F(ConcessaoDePapeis, AUserNameThatIsNotAPlainNameIsRefusedBeforeAnySql)
{
    // The names tried are one with a statement appended after a semicolon, one with a quote and a
    // comment marker, a double-quoted name, a name starting with a digit, and a 32-character name.
    for (const QString& nome : {u"CAIXA; DROP TABLE TB_CUPOM"_s, u"CAIXA'--"_s, u"\"caixa\""_s,
                                u"1CAIXA"_s, QString(32, u'A')}) {
        SCOPED_TRACE(nome.toStdString());
        // Each bad name must make the grant step throw std::runtime_error.
        EXPECT_THROW(concedePapeis(banco.caminho(), {u"--pdv"_s, nome}), std::runtime_error);
    }
    // After every refused attempt, no role starting with VORANTIS exists. The count on TB_CUPOM
    // also shows that the table still exists and is empty.
    EXPECT_EQ(banco
                  .consulta(u"SELECT COUNT(*) AS N FROM RDB$ROLES WHERE RDB$ROLE_NAME "
                            "STARTING WITH 'VORANTIS'"_s)
                  .value(0)
                  .value(u"N"_s),
              0)
        << "nothing ran";
    EXPECT_EQ(banco.consulta(u"SELECT COUNT(*) AS N FROM TB_CUPOM"_s).value(0).value(u"N"_s), 0);
}

} // namespace
