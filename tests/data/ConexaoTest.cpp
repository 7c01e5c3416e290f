/*
 * Tests how the data module finds and opens its database and how it fails. With no Config.ini it
 * opens CUPOM.FDB in the base folder. Otherwise the path and credentials come from the connection
 * section, and that path is read again on every attempt. A failed load raises EVorantis with the
 * queue prefix, does not echo the password and leaves the connection closed. Each test sets up its
 * own working folder, so settings written with gravaConexao stay inside that test.
 */
#include "common/Erro.h"
#include "config/HelperIni.h"
#include "data/ChavesConexao.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"

#include <gtest/gtest.h>

namespace
{

const QString kPrefixoFila = QStringLiteral("[ERRO AO CONSULTAR FILA]: \r\n");
const QString kSenhaErrada = QStringLiteral("senha-que-nao-pode-vazar-81723");

// Writes one key of the connection section, which the module reads on its next connection attempt.
void gravaConexao(const QString& chave, const QString& valor)
{
    THelperIni::doGravaString(ChavesIni::kSecaoConexao, chave, valor);
}

TEST(ConexaoTest, SemConfigIniUsaCupomFdbDaPastaBase)
{
    DiretorioDeTrabalho diretorio;
    PastaBaseDeTeste base;
    BancoDeTeste::criaComScript(base.arquivo(QStringLiteral("CUPOM.FDB")));
    // Without Config.ini the module connects with its default password, so this test only holds
    // when VORANTIS_DB_PASSWORD is unset or equal to that default.
    ASSERT_EQ(qEnvironmentVariable("VORANTIS_DB_PASSWORD", QStringLiteral("quodbrine")),
              QStringLiteral("quodbrine"))
        << "the server's password is not the program's default, which this test connects with";
    {
        // The inner scope destroys the module before the base folder and database helpers are torn
        // down.
        Tdm modulo;
        modulo.DataModuleCreate();
        EXPECT_EQ(modulo.conexao.Database(), base.arquivo(QStringLiteral("CUPOM.FDB")));
        modulo.doCarregaFila(Letras::kVenda);
        EXPECT_TRUE(modulo.qryCupom.IsEmpty());
    }
}

TEST(ConexaoTest, CaminhoDoBancoELidoDeNovoACadaTentativa)
{
    DiretorioDeTrabalho diretorio;
    BancoDeTeste banco;
    banco.insereCupom();
    gravaConexao(ChavesIni::kDatabase, diretorio.arquivo(QStringLiteral("NAO_EXISTE.FDB")));
    Tdm modulo;

    // The first attempt fails on the missing file and leaves the module closed; a later load
    // raises again with the queue prefix and the bad path in its text.
    EXPECT_THROW(modulo.DataModuleCreate(), EVorantis);
    EXPECT_FALSE(modulo.conexao.Connected());
    try {
        modulo.doCarregaFila(Letras::kVenda);
        FAIL() << "loading with a wrong path succeeded";
    } catch (const EVorantis& e) {
        EXPECT_TRUE(e.mensagem().startsWith(kPrefixoFila)) << e.what();
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("NAO_EXISTE.FDB"))) << e.what();
    }

    // Rewriting only the key lets the same module reach the real database, so the path from the
    // failed attempt was not kept.
    gravaConexao(ChavesIni::kDatabase, banco.caminho());
    modulo.doCarregaFila(Letras::kVenda);
    EXPECT_TRUE(modulo.conexao.Connected());
    EXPECT_EQ(modulo.qryCupom.RecordCount(), 1);
}

// One way to break the connection: the key to overwrite, its value, and a piece the error text
// must contain, compared ignoring case.
struct CasoFalha {
    const char* nome;
    QString chave;
    QString valor; // "%1" is the working folder
    QString trechoDaMensagem;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const CasoFalha& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class FalhaDeConexaoTest : public ::testing::TestWithParam<CasoFalha>
{
};

TEST_P(FalhaDeConexaoTest, DaMensagemClaraSemVazarASenhaEFicaFechada)
{
    const CasoFalha& caso = GetParam();
    DiretorioDeTrabalho diretorio;
    BancoDeTeste banco;
    gravaConexao(caso.chave, caso.valor.arg(diretorio.caminho()));
    Tdm modulo;

    // Two rounds show the failure repeats the same way and the connection stays closed after each
    // one.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        try {
            modulo.doCarregaAparelhos();
            FAIL() << "the load succeeded";
        } catch (const EVorantis& e) {
            const QString& mensagem = e.mensagem();
            EXPECT_TRUE(mensagem.startsWith(kPrefixoFila)) << e.what();
            // More than 10 characters past the prefix, so the server's reason is there and not
            // just the prefix.
            EXPECT_GT(mensagem.size(), kPrefixoFila.size() + 10) << e.what();
            EXPECT_TRUE(mensagem.contains(caso.trechoDaMensagem, Qt::CaseInsensitive)) << e.what();
            // Only the password case writes kSenhaErrada, so only it checks that the secret stays
            // out of the message.
            if (caso.chave == ChavesConexao::kSenha) {
                EXPECT_FALSE(mensagem.contains(kSenhaErrada)) << e.what();
            }
        }
        EXPECT_FALSE(modulo.conexao.Connected());
    }
}

// Both credential cases expect "password" in the text, so a wrong user and a wrong password look
// alike; the last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaDeConexaoTest,
    ::testing::Values(
        CasoFalha{"arquivoInexistente", ChavesIni::kDatabase, QStringLiteral("%1/OUTRO.FDB"),
                  QStringLiteral("OUTRO.FDB")},
        CasoFalha{"pastaInexistente", ChavesIni::kDatabase,
                  QStringLiteral("%1/nao/existe/CUPOM.FDB"), QStringLiteral("nao/existe")},
        CasoFalha{"arquivoQueNaoEBanco", ChavesIni::kDatabase, QStringLiteral("%1/Config.ini"),
                  QStringLiteral("Config.ini")},
        CasoFalha{"senhaErrada", ChavesConexao::kSenha, kSenhaErrada, QStringLiteral("password")},
        CasoFalha{"usuarioDesconhecido", ChavesConexao::kUsuario, QStringLiteral("NINGUEM_AQUI"),
                  QStringLiteral("password")}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(ConexaoTest, CredenciaisVemDoConfigIni)
{
    DiretorioDeTrabalho diretorio;
    BancoDeTeste banco;
    // A lower-case user name shows the value reaches the connection exactly as written in
    // Config.ini.
    gravaConexao(ChavesConexao::kUsuario, BancoDeTeste::usuario().toLower());
    gravaConexao(ChavesConexao::kSenha, BancoDeTeste::senha());
    Tdm modulo;
    modulo.DataModuleCreate();
    EXPECT_EQ(modulo.conexao.UserName(), BancoDeTeste::usuario().toLower());
    EXPECT_TRUE(modulo.conexao.Connected());
}

} // namespace
