#pragma once

#include <QString>
#include <QStringList>

class TConsulta;

// The devices this monitor drives: setting APARELHOS of section CONFIGURACAO, serial numbers
// separated by commas, semicolons or blanks. Empty means every device in use. Monitors on
// different computers sharing one database are each given their own devices.
namespace AparelhosDoMonitor
{

QStringList le();

// " AND aColuna IN (:APARELHO_0, ...)" for a non-empty list; empty for an empty one.
QString filtro(const QString& aColuna, const QStringList& aAparelhos);
// Fills the parameters that filtro named.
void liga(TConsulta& aConsulta, const QStringList& aAparelhos);

} // namespace AparelhosDoMonitor
