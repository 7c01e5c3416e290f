/*
 * Drives the registry window's command buttons through the fixture and checks their effect on the
 * emulated device and on the messages the test answers. The window is opened on demand and reaches
 * the modules through the global dm and dmSAT pointers, which the fixture sets on construction and
 * clears on destruction. The tests cover a stored row, the device-test flag read through the
 * callback, a row not yet stored and an empty table.
 */
#include "ComandosFixture.h"
#include "gui/cadastro/CadastroAparelho.h"

#include <QPushButton>
#include <memory>

using namespace Qt::StringLiterals;
using Mensagens::Tipo;

namespace
{

// The registry window itself on the fixture's database and modules, reached through the
// program's global references as the main window leaves them.
class JanelaComAparelho : public ComandosComAparelho
{
protected:
    JanelaComAparelho()
    {
        // The window takes the persistence module's turn itself.
        turno.reset();
        dm = modDados.get();
        dmSAT = modSat.get();
    }
    ~JanelaComAparelho() override
    {
        // The window is destroyed before the global pointers it may use are cleared.
        frm.reset();
        dmSAT = nullptr;
        dm = nullptr;
    }

    void abre()
    {
        frm = std::make_unique<TfrmCadastroAparelho>([this] { return testeEmAndamento; });
        frm->show();
    }

    void clica(const char* aBotao) const
    {
        // findChild searches recursively by object name; a missing button records a fatal failure
        // and returns from this helper instead of dereferencing null.
        QPushButton* botao = frm->findChild<QPushButton*>(QLatin1StringView(aBotao));
        ASSERT_NE(botao, nullptr) << aBotao;
        botao->click();
    }

    std::unique_ptr<TfrmCadastroAparelho> frm;
};

} // namespace

TEST_F(JanelaComAparelho, CommandButtonsActOnTheSelectedStoredDevice)
{
    abre();
    ASSERT_TRUE(respostas.mostradas().isEmpty());

    clica("btn1");

    EXPECT_EQ(chamadasAoAparelho(u"ConsultarSAT"_s).size(), 1);
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Informacao);
    EXPECT_EQ(respostas.mostradas()[0].texto, u"SAT em operação"_s);
}

TEST_F(JanelaComAparelho, CommandButtonsAskTheMainWindowWhetherADeviceTestRuns)
{
    abre();
    testeEmAndamento = true;

    // Each of the six buttons is refused while the flag is set, so no device function is called
    // and six error messages appear.
    for (const char* botao : {"btn1", "btn2", "btn10", "btn3", "btn4", "btn5"})
        clica(botao);

    EXPECT_EQ(funcoesChamadas(), QStringList());
    ASSERT_EQ(respostas.mostradas().size(), 6);
    for (const Mensagens::Mostrada& mostrada : respostas.mostradas()) {
        EXPECT_EQ(mostrada.tipo, Tipo::Erro);
        EXPECT_EQ(mostrada.texto, u"É necessário aguardar o fim do Teste dos Aparelhos !"_s);
    }

    // Clearing the flag shows that the refusal came from the flag and not from the buttons
    // themselves.
    testeEmAndamento = false;
    respostas.limpa();
    clica("btn1");
    EXPECT_EQ(chamadasAoAparelho(u"ConsultarSAT"_s).size(), 1);
}

TEST_F(JanelaComAparelho, CommandButtonsRefuseARowNotYetStoredAndAnEmptyList)
{
    struct Caso {
        const char* nome;
        bool esvazia;
    };
    const Caso casos[] = {{"linha nova", false}, {"lista vazia", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The window from the previous case is closed before the database is changed under it.
        frm.reset();
        {
            // A device prepared before must not stand in for the missing selection.
            const TTurno vez(modDados->uso());
            modSat->doConfiguraSAT(kSerie);
        }
        if (c.esvazia)
            banco.executa(u"DELETE FROM TB_APARELHO_SAT"_s);
        aparelho.apagaLog();
        respostas.limpa();
        abre();
        // Only the "linha nova" case clicks btn7 before the commands; in the empty-list case the
        // deleted rows leave nothing to select.
        if (!c.esvazia)
            clica("btn7");

        for (const char* botao : {"btn1", "btn2", "btn10", "btn3", "btn4", "btn5"})
            clica(botao);

        EXPECT_EQ(funcoesChamadas(), QStringList());
        ASSERT_EQ(respostas.mostradas().size(), 6);
        for (const Mensagens::Mostrada& mostrada : respostas.mostradas()) {
            EXPECT_EQ(mostrada.tipo, Tipo::Erro);
            EXPECT_EQ(mostrada.texto,
                      u"Selecione um Aparelho gravado antes de executar o comando !"_s);
        }
    }
}
