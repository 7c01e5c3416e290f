#include "app/Estilo.h"
#include "app/InstanciaUnica.h"
#include "app/Modulos.h"
#include "app/PastaBaseDoInicio.h"
#include "app/Principal.h"
#include "app/ReportadorDeFalhas.h"
#include "app/SinaisDeParada.h"
#include "common/Memoria.h"
#include "widgets/Mensagens.h"

#include <memory>

int main(int argc, char* argv[])
{
    fixaLimitesDeMemoria();
    TAplicacao aplicacao(argc, argv);
    // No display name: Qt would append it to every window's caption on X11.
    aplicacao.setApplicationName(QStringLiteral("Vorantis"));
    if (const QString erro = PastaBaseDoInicio::aplica(aplicacao.arguments()); !erro.isEmpty()) {
        Mensagens::erro(nullptr, erro);
        return 2;
    }

    TInstanciaUnica instancia;
    if (!instancia.tornaPrimeira())
        return 0;

    aplicaEstilo(aplicacao);

    auto janela = std::make_unique<TfrmPrincipal>(etapasDoPrograma());
    frmPrincipal = janela.get();
    QObject::connect(&instancia, &TInstanciaUnica::restauracaoPedida, janela.get(),
                     &TfrmPrincipal::restaura);
    // At logout or shutdown the system asks the program to stop; it ends as "Fechar" does.
    TSinaisDeParada sinais;
    QObject::connect(&sinais, &TSinaisDeParada::paradaPedida, janela.get(),
                     &TfrmPrincipal::encerraPorSinal);
    if (!criaModulos(reportaFalha))
        return 1;

    janela->show();
    const int resultado = aplicacao.exec();
    janela->aguardaFimDoTrabalho();
    liberaModulos();
    return resultado;
}
