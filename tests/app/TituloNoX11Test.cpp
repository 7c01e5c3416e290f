#include "support/Ambiente.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace
{

// Shows the program on a virtual X display and prints the name the window system holds for its
// main window once the caption carries the version, as a window manager would read it.
const char* const kRoteiro = R"(
"$1" & programa=$!
nome=
for _ in $(seq 150); do
    nome=$(xwininfo -root -tree | grep -o '"VORANTIS[^"]*"' | head -n 1)
    case "$nome" in *" - ["*) break ;; esac
    sleep 0.1
done
kill -KILL "$programa"
wait "$programa" 2>/dev/null
printf '%s\n' "$nome"
)";

TEST(TituloNoX11, TheWindowSystemShowsTheCaptionWithNothingAppended)
{
    // The script below runs xwininfo on the virtual display.
    programaExterno(QStringLiteral("xwininfo"), QStringLiteral("x11-utils"));
    DiretorioDeTrabalho trabalho;
    // A socket folder of its own keeps this copy apart from any other running for this user.
    PastaDeTeste temporaria;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ambiente.insert(QStringLiteral("TMPDIR"), temporaria.caminho());
    ambiente.remove(QStringLiteral("DISPLAY"));

    QProcess xvfb;
    xvfb.setProcessEnvironment(ambiente);
    xvfb.setWorkingDirectory(trabalho.caminho());
    xvfb.start(programaExterno(QStringLiteral("xvfb-run"), QStringLiteral("xvfb")),
               {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(kRoteiro),
                QStringLiteral("sh"), QStringLiteral(VORANTIS_EXECUTAVEL)});
    ASSERT_TRUE(xvfb.waitForFinished(60000)) << xvfb.readAllStandardError().toStdString();
    const QString nome = QString::fromUtf8(xvfb.readAllStandardOutput()).trimmed();
    EXPECT_EQ(nome, QStringLiteral("\"VORANTIS - [") + QStringLiteral(VORANTIS_VERSION) +
                        QStringLiteral("]\""))
        << xvfb.readAllStandardError().toStdString();
}

} // namespace
