/*
 * Builds the shared commands fixture: it takes the persistence module's turn, then wraps the
 * device's activation-code callback so each call first records the override cursor's shape before
 * running the module's own handler, and creates the commands last; teardown releases the commands
 * before the turn.
 */
#include "ComandosFixture.h"

#include <QApplication>
#include <QCursor>

ComandosComAparelho::ComandosComAparelho()
    : ComandosComAparelho(ConfiguracaoEmulador::pronta())
{
}

ComandosComAparelho::ComandosComAparelho(const ConfiguracaoEmulador& aEmulador)
    : ModulosComUmAparelho(aEmulador)
{
    turno.emplace(modDados->uso());

    auto codigoDoModulo = modSat->satDriver.OnGetcodigoDeAtivacao;
    modSat->satDriver.OnGetcodigoDeAtivacao = [this, codigoDoModulo](QByteArray& Chave) {
        const QCursor* cursor = QApplication::overrideCursor();
        cursoresNasChamadas << (cursor ? cursor->shape() : Qt::ArrowCursor);
        codigoDoModulo(Chave);
    };
    comandos =
        std::make_unique<TComandosAparelho>(nullptr, *modSat, [this] { return testeEmAndamento; });
}

ComandosComAparelho::~ComandosComAparelho()
{
    // The commands go before the turn they were created under.
    comandos.reset();
    turno.reset();
}

ComandosComAparelhoNovo::ComandosComAparelhoNovo()
    : ComandosComAparelho(ConfiguracaoEmulador())
{
}
