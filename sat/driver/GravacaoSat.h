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

// The 44 digits of an access key ("CFe" in front allowed, blanks around ignored); empty when the
// key is anything else, so that it never becomes part of a path.
QString digitosDaChave(const QString& chave);

// The digits of the key a cancellation names; throws ESatErro when it has not exactly 44, before
// anything is sent or saved.
QString exigeChaveDoCancelamento(const QString& chave);

// The file name of a document: prefixo, the key's digits, sufixo and ".xml". A document without a
// usable key gets a name of its own in the folder, dated, that no other document has.
QString nomeDoDocumento(const QString& pasta, const QString& prefixo, const QString& chave,
                        const QString& sufixo);

// Writes the bytes whole, replacing any file of that name, creating the folder first; no line
// break is added. Returns the file's path; throws ESatErro when the file cannot be written.
QString grava(const QString& pasta, const QString& nome, const QByteArray& conteudo);

} // namespace GravacaoSat
