/*
 * Sets up the shared fuzzing environment once per process: function-local statics create the Qt
 * application and a temporary folder, then point the base folder there and fix the clock. Each
 * later call only returns the stored path.
 */
#include "Apoio.h"

#include "common/PastaBase.h"
#include "common/Relogio.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace ApoioFuzz
{

const QString& prepara()
{
    static int argc = 1;
    static char nome[] = "fuzz";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication aplicacao(argc, argv);
    static QTemporaryDir pasta;
    static const QString caminho = [] {
        PastaBase::substituiParaTestes(pasta.path());
        Relogio::fixaParaTestes(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30, 456)));
        return pasta.path();
    }();
    return caminho;
}

// The reason is printed before abort, so it appears beside the crash and the kept input.
void falha(const char* motivo, const QString& detalhe)
{
    std::fprintf(stderr, "%s\n%s\n", motivo, detalhe.toUtf8().constData());
    std::abort();
}

} // namespace ApoioFuzz
