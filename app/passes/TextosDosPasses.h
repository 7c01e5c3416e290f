#pragma once

#include <QString>

// Log lines that more than one pass writes.
namespace TextosDosPasses
{

inline const QString kCarregandoAparelhos = QStringLiteral("Carregando Aparelhos SAT ...");
inline const QString kGravandoDados = QStringLiteral("Gravando dados ...");
inline const QString kAcumulandoTentativas = QStringLiteral("Acumulando tentativas ...");

inline QString aparelhoOcupado(const QString& aNumeroSerie)
{
    return QStringLiteral("Aparelho Série ") + aNumeroSerie + QStringLiteral(" ocupado ...");
}

} // namespace TextosDosPasses
