// Draws the main window in the middle of a pass and saves it as a PNG, for the documentation.
// The pass writes illustrative lines of a sales pass; the window, its style and its cycle are the
// program's own.
#include "config/HelperIni.h"
#include "gui/Estilo.h"
#include "gui/Principal.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication aplicacao(argc, argv);
    const QStringList argumentos = QCoreApplication::arguments();
    // arguments() includes the program name, so exactly one file is needed; otherwise it exits
    // with 2.
    if (argumentos.size() != 2) {
        std::fprintf(stderr, "usage: vorantis-captura <file.png>\n");
        return 2;
    }
    // Resolved against the starting folder, before the working folder changes.
    const QString destino = QDir::current().absoluteFilePath(argumentos.at(1));

    QTemporaryDir trabalho;
    // The settings written below go in this throwaway folder.
    QDir::setCurrent(trabalho.path());
    // Auto-start with an interval of 1 makes a pass begin soon after the window shows.
    THelperIni::doGravaBoolean(ChavesIni::kSecaoConfiguracao, ChavesIni::kIniciarAutomaticamente,
                               true);
    THelperIni::doGravaInteger(ChavesIni::kSecaoConfiguracao, ChavesIni::kIntervaloMonitoramento,
                               1);
    aplicaEstilo(aplicacao);

    std::atomic<bool> capturada = false;
    TEtapasDoMonitor etapas;
    // The body writes its lines, then holds the pass open until the grab, so the capture shows a
    // pass in progress.
    etapas.doProcessaVendas = [&capturada](ILogMonitor& aLog) {
        aLog.doLimpaEAdicionaLog(QStringLiteral("Carregando Aparelhos SAT ..."));
        aLog.doAdicionaLog(QStringLiteral("Carregando Fila de Cupons de Venda ..."));
        aLog.doAdicionaLog(QStringLiteral("Configurando Aparelho SAT ..."));
        aLog.doAdicionaLog(QStringLiteral("Aparelho Série 900004019 ocupado ..."));
        aLog.doAdicionaLog(QStringLiteral("Configurando Aparelho SAT ..."));
        aLog.doAdicionaLog(QStringLiteral("Autorizando Venda 1021 ..."));
        aLog.doAdicionaLog(QStringLiteral("Gravando dados ..."));
        aLog.doAdicionaLog(QStringLiteral("Configurando Aparelho SAT ..."));
        aLog.doAdicionaLog(QStringLiteral("Autorizando Venda 1022 ..."));
        // Polls an atomic because the flag is set on the GUI thread while this runs on the pass's
        // thread.
        while (!capturada)
            QThread::msleep(20);
    };
    etapas.doProcessaCancelamentos = [](ILogMonitor&) {
    };

    TfrmPrincipal janela(etapas);
    int resultado = 1;
    // The grab runs 1500 ms after the pass starts; resultado becomes 0 only if the PNG was saved.
    QObject::connect(&janela.ciclo(), &TCicloMonitor::passeIniciado, &janela, [&] {
        QTimer::singleShot(1500, &janela, [&] {
            resultado = janela.grab().save(destino, "PNG") ? 0 : 1;
            capturada = true;
            QCoreApplication::quit();
        });
    });
    janela.show();
    aplicacao.exec();
    // Waits for the pass, which ends once capturada is set.
    janela.aguardaFimDoTrabalho();
    if (resultado != 0)
        std::fprintf(stderr, "vorantis-captura: could not write %s\n", qPrintable(destino));
    return resultado;
}
