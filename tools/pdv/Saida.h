#pragma once

#include "tools/pdv/Cupom.h"

#include <QList>
#include <QString>
#include <cstdio>

// What vorantis-pdv writes and how it ends, the same whichever road the coupon takes.
namespace Saida
{

enum Codigo { kFinalizado = 0, kComErro = 1, kTempoEsgotado = 2, kFalha = 3 };

void escreve(std::FILE* aSaida, const QString& aTexto);
// One line on standard error; returns kFalha.
int falha(const QString& aMensagem);
void naFila(const QString& aVenda, qint32 aId);
void semResultado(int aSegundos, qint32 aId);
// The result's lines on standard output; kFinalizado for "F", kComErro otherwise.
int resultado(const TResultado& aResultado);
// Each latency in milliseconds, one a line; raises EVorantis when the file cannot be written.
void gravaLatencias(const QString& aArquivo, const QList<double>& aLatencias);

} // namespace Saida
