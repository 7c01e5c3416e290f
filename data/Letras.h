/*
 * Single-letter QString constants for the status columns. One letter can mean different things
 * ("A" is both kAguardando and kAparelhoAtivo), so compare with the constant meant for that
 * column.
 */
#pragma once

#include <QString>

// The status letters of the two tables.
namespace Letras
{

inline const QString kVenda = QStringLiteral("V");
inline const QString kCancelamento = QStringLiteral("C");

inline const QString kAguardando = QStringLiteral("A");
inline const QString kProcessado = QStringLiteral("P");

inline const QString kFinalizado = QStringLiteral("F");
inline const QString kErro = QStringLiteral("E");

inline const QString kAparelhoAtivo = QStringLiteral("A");
inline const QString kAparelhoInativo = QStringLiteral("I");

} // namespace Letras
