#pragma once

#include "sat/driver/SatTipos.h"

#include <QDate>
#include <QString>
#include <QStringList>

// How the columns of a device row and the clock become the driver's configuration.
namespace ConfiguracaoAparelho
{

// cdecl only for exactly "CODEC"; every other text, empty included, is stdcall.
TModeloSat modeloDaChamada(const QString& aChamadaDll);

// CAMINHO_DLL trimmed; empty gives "SAT.DLL", a folder without a file name gets "SAT.DLL" added.
QString nomeDaBiblioteca(const QString& aCaminhoDll);

// VERSAO with the regional decimal comma ("0,07"); raises EVorantis naming the text when it is
// anything but digits with an optional decimal comma.
double versaoDoLeiaute(const QString& aVersao);

// The driver log of a day under the base folder: Log/log_ddmmyyyy.txt.
QString arquivoDeLog(const QDate& aDia);

// The logs that the clean-up deletes on aHoje: every Log/log_ddmmyyyy.txt dated 90 days or more
// before it. Files of other names are not the driver's and are left alone.
QStringList arquivosDeLogVencidos(const QDate& aHoje);

} // namespace ConfiguracaoAparelho
