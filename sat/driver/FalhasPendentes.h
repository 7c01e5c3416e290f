#pragma once

#include <QList>
#include <QString>

// The reports that a crash of a device's library left in the folder of reports and that no
// recovery has counted yet.
namespace FalhasPendentes
{

struct TFalha {
    QString arquivo;
    qint32 idCupom = 0;
    qint32 sessao = 0;
    QString numeroSerie;
};

// Oldest first. A report without a coupon (a crash outside a queue pass) has idCupom 0.
QList<TFalha> le(const QString& aPasta);

// Keeps the report under its final name, so that it is counted once.
void marcaRegistrada(const TFalha& aFalha);

} // namespace FalhasPendentes
