/*
 * Tests the BibliotecaSat binding against the scripted library. Loading failures must throw
 * FalhaBibliotecaSat with a type, a non-empty detail and, where an export is missing, the
 * function's name. Every bound function must reach its own export with its arguments in order, and
 * the last-fiscal-session export may be absent. A null answer, a move and a release must each
 * leave the expected state. A separate Roteiro handle reads back what each call recorded.
 */
#include "sat/driver/BibliotecaSat.h"

#include "AmbienteDriver.h"

#include <QFile>
#include <functional>

namespace
{

std::string caminho(const QString& texto)
{
    // Uses the file-system encoding, as Roteiro does when it opens the same path.
    return QFile::encodeName(texto).toStdString();
}

TEST(BibliotecaSat, RefusesWhatCannotBeBoundAndNamesTheFunction)
{
    PastaDeTeste pasta;
    escreveArquivo(pasta.arquivo(QStringLiteral("texto.so")), "not a library");
    struct Caso {
        QString biblioteca;
        FalhaBibliotecaSat::Tipo tipo;
        const char* funcao;
    };
    // Five cases: a missing file, a folder path, a file that is not a library, a bare name with no
    // such library, and the variant lacking BloquearSAT; only the last names a function.
    const Caso casos[] = {
        {pasta.arquivo(QStringLiteral("ausente.so")),
         FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado, ""},
        {pasta.caminho() + QStringLiteral("/"), FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado, ""},
        {pasta.arquivo(QStringLiteral("texto.so")),
         FalhaBibliotecaSat::Tipo::BibliotecaNaoCarregada, ""},
        {QStringLiteral("libvorantis-nenhum-sat.so"),
         FalhaBibliotecaSat::Tipo::BibliotecaNaoCarregada, ""},
        {bibliotecaSemBloquear(), FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada, "BloquearSAT"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.biblioteca.toStdString());
        try {
            // Construction itself must throw; reaching the next line means the library was bound.
            BibliotecaSat biblioteca(caminho(caso.biblioteca), ConvencaoChamada::Cdecl);
            ADD_FAILURE() << "bound " << caso.biblioteca.toStdString();
        } catch (const FalhaBibliotecaSat& falha) {
            EXPECT_EQ(falha.tipo(), caso.tipo) << caso.biblioteca.toStdString();
            EXPECT_EQ(falha.funcao(), caso.funcao) << caso.biblioteca.toStdString();
            EXPECT_FALSE(falha.detalhe().empty()) << caso.biblioteca.toStdString();
        }
    }
}

TEST(BibliotecaSat, EachFunctionReachesItsOwnExportWithItsArguments)
{
    const Roteiro roteiro(bibliotecaRoteiro());
    // Stdcall is used here and Cdecl elsewhere; the records must match under this convention too.
    const BibliotecaSat b(caminho(bibliotecaRoteiro()), ConvencaoChamada::Stdcall);
    struct Caso {
        std::function<std::string()> chama;
        const char* registro;
    };
    const Caso casos[] = {
        {[&] { return b.AssociarAssinatura(1, "c", "v", "a"); }, "AssociarAssinatura|1|c|v|a"},
        {[&] { return b.AtivarSAT(2, 1, "c", "123", 35); }, "AtivarSAT|2|1|c|123|35"},
        {[&] { return b.AtualizarSoftwareSAT(3, "c"); }, "AtualizarSoftwareSAT|3|c"},
        {[&] { return b.BloquearSAT(4, "c"); }, "BloquearSAT|4|c"},
        {[&] { return b.CancelarUltimaVenda(5, "c", "k", "d"); }, "CancelarUltimaVenda|5|c|k|d"},
        {[&] { return b.ComunicarCertificadoICPBRASIL(6, "c", "x"); },
         "ComunicarCertificadoICPBRASIL|6|c|x"},
        {[&] { return b.ConfigurarInterfaceDeRede(7, "c", "r"); },
         "ConfigurarInterfaceDeRede|7|c|r"},
        {[&] { return b.ConsultarNumeroSessao(8, "c", 77); }, "ConsultarNumeroSessao|8|c|77"},
        {[&] { return b.ConsultarSAT(9); }, "ConsultarSAT|9"},
        {[&] { return b.ConsultarStatusOperacional(10, "c"); }, "ConsultarStatusOperacional|10|c"},
        {[&] { return b.DesbloquearSAT(11, "c"); }, "DesbloquearSAT|11|c"},
        {[&] { return b.EnviarDadosVenda(12, "c", "d"); }, "EnviarDadosVenda|12|c|d"},
        {[&] { return b.ExtrairLogs(13, "c"); }, "ExtrairLogs|13|c"},
        {[&] { return b.TesteFimAFim(14, "c", "d"); }, "TesteFimAFim|14|c|d"},
        {[&] { return b.TrocarCodigoDeAtivacao(15, "c", 2, "n", "n"); },
         "TrocarCodigoDeAtivacao|15|c|2|n|n"},
        {[&] { return b.ConsultarUltimaSessaoFiscal(16, "c"); },
         "ConsultarUltimaSessaoFiscal|16|c"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(::testing::Message() << "case " << (&caso - casos));
        // Each case resets the record and queues one answer, so exactly one call is recorded, and
        // {sessao} in the answer shows the session that was passed.
        roteiro.reinicia();
        roteiro.enfileira("resposta de {sessao}");
        const std::string resposta = caso.chama();
        ASSERT_EQ(roteiro.chamadas().size(), 1) << caso.registro;
        EXPECT_EQ(roteiro.chamadas().front(), QByteArray(caso.registro));
        // Field 1 of the expected record is the session, e.g. "9" for ConsultarSAT|9, which gives
        // "resposta de 9".
        const QByteArray sessao = QByteArray(caso.registro).split('|').at(1);
        EXPECT_EQ(resposta, "resposta de " + sessao.toStdString());
    }
}

TEST(BibliotecaSat, LastFiscalSessionIsOptional)
{
    const Roteiro roteiro(bibliotecaSemUltimaSessao());
    const BibliotecaSat b(caminho(bibliotecaSemUltimaSessao()), ConvencaoChamada::Cdecl);
    // Binding succeeds without the optional export, and exporta reports which functions were
    // found.
    EXPECT_FALSE(b.exporta(FuncaoSat::ConsultarUltimaSessaoFiscal));
    EXPECT_TRUE(b.exporta(FuncaoSat::BloquearSAT));
    // Nothing is queued, so the library's default answer comes back with session 5 and
    // ConsultarSAT's success code.
    EXPECT_EQ(b.ConsultarSAT(5), "5|08000|OK||");
    try {
        b.ConsultarUltimaSessaoFiscal(6, "c");
        ADD_FAILURE() << "called a function the library lacks";
    } catch (const FalhaBibliotecaSat& falha) {
        EXPECT_EQ(falha.funcao(), "ConsultarUltimaSessaoFiscal");
    }
}

TEST(BibliotecaSat, NullAnswerIsEmptyAndReleasedLibraryBindsNothing)
{
    const Roteiro roteiro(bibliotecaRoteiro());
    BibliotecaSat b(caminho(bibliotecaRoteiro()), ConvencaoChamada::Cdecl);
    // {nulo} makes the export return a null pointer, which the binding turns into an empty string.
    roteiro.enfileira("{nulo}");
    EXPECT_EQ(b.ConsultarSAT(1), "");

    // After the move only the new owner holds the library; releasing it leaves no functions bound,
    // so a call throws.
    BibliotecaSat outra = std::move(b);
    // The moved-from owner must hold nothing, which is what is checked here.
    EXPECT_FALSE(b.carregada()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(outra.carregada());
    outra.libera();
    EXPECT_FALSE(outra.carregada());
    EXPECT_FALSE(outra.exporta(FuncaoSat::ConsultarSAT));
    EXPECT_THROW(outra.ConsultarSAT(1), FalhaBibliotecaSat);
}

} // namespace
