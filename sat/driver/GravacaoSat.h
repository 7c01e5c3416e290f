#pragma once

#include "sat/driver/SatConfig.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// Where the driver keeps copies of documents, and how it writes them.
namespace GravacaoSat
{

// The folder for a document of this date: the configured folder (the base folder's
// subfolder padrao when empty) with the levels the split switches ask for, CNPJ, model, then
// "yyyymm" (or "yyyy" and "mm" when split by year) and "dd".
QString pasta(const QString& configurada, const QString& padrao, const QDate& data,
              const TSatConfigArquivos& arquivos, const QString& cnpj);

// Writes the bytes whole, replacing any file of that name, creating the folder first; no line
// break is added. Returns the file's path; throws ESatErro when the file cannot be written.
QString grava(const QString& pasta, const QString& nome, const QByteArray& conteudo);

} // namespace GravacaoSat
