/*
 * Writes a shop's settings to the INI and three device rows to the test database, then opens each
 * window in turn and saves a PNG of it into the folder given as the only argument. Both windows
 * are built only after that data is in place. salvaJanela shows, waits for and grabs one window,
 * and main calls it once per window.
 */
#include "config/HelperIni.h"
#include "data/DataModule.h"
#include "gui/Estilo.h"
#include "gui/cadastro/CadastroAparelho.h"
#include "gui/configuracoes/Configuracoes.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <cstdio>

// Shows the settings dialog and the device registry window with the values of a typical shop
// and saves a picture of each, as the display draws them: <program> <folder>
namespace
{

// Returns false if the window is never exposed, if the grab comes back null or if the file cannot
// be written, and prints the file path on standard output on success. The 300 ms qWait keeps the
// event loop running after exposure, so pending layout and paint events are handled before
// grabWindow reads the window's pixels from its screen.
bool salvaJanela(QWidget& janela, const QString& arquivo)
{
    janela.show();
    if (!QTest::qWaitForWindowExposed(&janela))
        return false;
    QTest::qWait(300);
    const QPixmap imagem = janela.screen()->grabWindow(janela.winId());
    if (imagem.isNull() || !imagem.save(arquivo))
        return false;
    std::printf("%s\n", qPrintable(arquivo));
    return true;
}

// Writes the settings into the configuration section, and main calls it before either window is
// constructed.
void configuracoesDaLoja()
{
    const QString secao = ChavesIni::kSecaoConfiguracao;
    THelperIni::doGravaBoolean(secao, ChavesIni::kIniciarAutomaticamente, true);
    THelperIni::doGravaInteger(secao, ChavesIni::kIntervaloMonitoramento, 3);
    THelperIni::doGravaInteger(secao, ChavesIni::kQtdeTentativas, 3);
    THelperIni::doGravaString(secao, ChavesIni::kCnpjSw, ChavesIni::kCnpjSwPadrao);
    THelperIni::doGravaString(secao, ChavesIni::kCnpjEstabelecimento,
                              QStringLiteral("11.111.111/0001-11"));
    THelperIni::doGravaString(secao, ChavesIni::kIeEstabelecimento,
                              QStringLiteral("111.111.111.111"));
    THelperIni::doGravaInteger(secao, ChavesIni::kRegimeTributario, 0);
    THelperIni::doGravaString(
        secao, ChavesIni::kAssinatura,
        QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT "
                       "dG9kYSBhc3NpbmF0dXJhIGRlIGV4ZW1wbG8gcGFyYSBhIHRlbGEgZGUgY29uZmlndXJh"
                       "Y2FvIGRvIFZvcmFudGlzLCBnZXJhZGEgc29tZW50ZSBwYXJhIGVzdGEgaW1hZ2VtLg=="));
}

// Each row of the table becomes one AparelhoDeTeste inserted in table order: two rows with status
// A and one with status I.
void aparelhosDaLoja(BancoDeTeste& banco)
{
    struct Linha {
        const char* serie;
        int autorizacoes;
        const char* caminho;
        const char* chamada;
        const char* versao;
        const char* status;
    };
    const Linha linhas[] = {
        {"900004019", 1532, "/opt/vorantis/sat/caixa1/libsatemulador.so", "CODEC", "0,07", "A"},
        {"900004020", 1497, "/opt/vorantis/sat/caixa2/libsatemulador.so", "CODEC", "0,07", "A"},
        {"34536", 212, "/opt/fabricante/lib/libsat.so", "STDCALL", "0,08", "I"},
    };
    for (const Linha& l : linhas) {
        AparelhoDeTeste aparelho;
        aparelho.numeroSerie = QString::fromLatin1(l.serie);
        aparelho.autorizacoes = l.autorizacoes;
        aparelho.caminhoDll = QString::fromLatin1(l.caminho);
        aparelho.chamadaDll = QString::fromLatin1(l.chamada);
        aparelho.versao = QString::fromLatin1(l.versao);
        aparelho.status = QString::fromLatin1(l.status);
        banco.insereAparelho(aparelho);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // The folder is made absolute and created with any missing parents. The program exits with 1
    // if it cannot be created, and a wrong argument count has already exited with 2.
    const QDir pasta(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    if (!pasta.mkpath(QStringLiteral(".")))
        return 1;
    aplicaEstilo(app);

    DiretorioDeTrabalho trabalho;
    BancoDeTeste banco;
    configuracoesDaLoja();
    aparelhosDaLoja(banco);

    bool ok = true;
    {
        TfrmConfiguracoes configuracoes;
        // salvaJanela comes before && ok, so a failed first capture still lets the second window
        // be captured; ok ends false if either capture fails.
        ok = salvaJanela(configuracoes, pasta.filePath(QStringLiteral("configuracoes.png"))) && ok;
    }
    {
        Tdm modulo;
        // dm points at this module only while the registry window exists, and it is cleared before
        // the module goes out of scope.
        dm = &modulo;
        {
            TfrmCadastroAparelho cadastro([] { return false; });
            ok = salvaJanela(cadastro, pasta.filePath(QStringLiteral("cadastro-aparelho.png"))) &&
                 ok;
        }
        dm = nullptr;
    }
    return ok ? 0 : 1;
}
