#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

struct TAparelhoHttp;
struct TFilaHttp;

// The devices as GET /v1/aparelhos shows them, and the queue as GET /v1/fila does.
QJsonArray jsonDosAparelhos(const QList<TAparelhoHttp>& aAparelhos);
QJsonObject jsonDaFila(const TFilaHttp& aFila);
