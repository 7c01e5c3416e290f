#pragma once

#include <QByteArray>
#include <QString>

// The version text of the caption: the four parts of a file version in decimal, each cut to its
// first two characters, joined with "." (1.2.123.0 gives "1.2.12.0").
QString formataVersao(quint32 aMaior, quint32 aMenor, quint32 aRevisao, quint32 aCompilacao);

// The version this build carries, from the project version of the build.
QString versaoDestaCompilacao();

// The version carried by an executable file of this program, read from the version mark that
// the build places in every executable that shows the version; empty when the file cannot be read
// or carries none.
QString versaoDoExecutavel(const QString& aExecutavel);

// The version mark as it appears in the bytes of an executable.
QByteArray marcaDeVersao();
