#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The queue's wake-up writes its lines ("Avisos da fila ligados ...", "... sem efeito ...",
// "... desligados ...") when the database answers its attachment, from a thread of its own: among
// the lines of a monitor's passes they fall at no fixed place, later under a slow build. A test
// that compares what a monitor wrote sets them apart first, and checks them on their own.
namespace AvisosDaFila
{

// The three lines as the operator reads them; the reason of the last one is its first capture.
inline const QString kLigados =
    QStringLiteral("Avisos da fila ligados: um cupom que entra na fila começa um passe na hora");
inline const QString kSemGatilho = QStringLiteral(
    "Avisos da fila sem efeito: o banco não tem o gatilho TR_TB_CUPOM_AVISO (o script "
    "upgrade-database o cria); a fila é lida a cada INTERVALO_MONITORAMENTO");
inline const QRegularExpression kDesligados(QStringLiteral(
    "^Avisos da fila desligados \\((.+)\\); a fila é lida a cada INTERVALO_MONITORAMENTO até "
    "que voltem$"));

bool eAviso(const QString& aLinha);

struct TSeparadas {
    QStringList outras; // the passes' lines, in order
    QStringList avisos; // the wake-up's lines, in order
};

TSeparadas separa(const QStringList& aLinhas);

} // namespace AvisosDaFila
