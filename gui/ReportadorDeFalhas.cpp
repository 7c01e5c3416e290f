/*
 * Turns an uncaught exception into a written report and a question to the operator. reportaFalha
 * describes the exception, builds the report with the call stack, saves it and asks whether to go
 * on. TAplicacao::notify wraps every event delivery and sends any exception there.
 */
#include "gui/ReportadorDeFalhas.h"

#include "gui/widgets/Mensagens.h"
#include "monitor/RelatorioDeFalha.h"

#include <QEvent>

bool reportaFalha(std::exception_ptr aFalha, const QString& aOrigem)
{
    const RelatorioDeFalha::TFalha falha = RelatorioDeFalha::descreve(aFalha);
    const QString texto =
        RelatorioDeFalha::monta(falha, aOrigem, RelatorioDeFalha::pilhaDeChamadas());
    const QString arquivo = RelatorioDeFalha::grava(texto);

    QString pergunta = QStringLiteral("Ocorreu uma falha inesperada:\r\n\r\n") +
                       RelatorioDeFalha::semSegredos(falha.mensagem) + QStringLiteral("\r\n\r\n");
    if (!arquivo.isEmpty())
        pergunta +=
            QStringLiteral("O relatório foi gravado em ") + arquivo + QStringLiteral("\r\n\r\n");
    else
        pergunta += QStringLiteral("Não foi possível gravar o relatório da falha.\r\n\r\n");
    pergunta += QStringLiteral("Deseja continuar executando o Vorantis ?");
    return Mensagens::pergunta(nullptr, pergunta);
}

TAplicacao::TAplicacao(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TAplicacao::notify(QObject* aReceptor, QEvent* aEvento)
{
    try {
        return QApplication::notify(aReceptor, aEvento);
    } catch (...) {
        const QString origem = QStringLiteral("evento %1 entregue a %2 (%3)")
                                   .arg(static_cast<int>(aEvento->type()))
                                   .arg(aReceptor->objectName(),
                                        QString::fromLatin1(aReceptor->metaObject()->className()));
        // Answering No ends the event loop with code 1.
        if (!reportaFalha(std::current_exception(), origem))
            exit(1);
        // When the operator goes on, the event counts as not handled.
        return false;
    }
}
