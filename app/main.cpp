#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow janela;
    janela.setWindowTitle(QStringLiteral("VORANTIS - [%1]").arg(QStringLiteral(VORANTIS_VERSION)));
    janela.resize(440, 553);
    janela.show();
    return app.exec();
}
