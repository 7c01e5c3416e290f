#pragma once

#include <QString>
#include <QStringList>

// The parsed answer of the last device command.
class TSatResposta
{
public:
    QString RetornoStr;
    QStringList RetornoLst;
    int numeroSessao = 0;
    int codigoDeRetorno = 0;
    int codigoDeErro = 0;
    QString mensagemRetorno;
    int codigoSEFAZ = 0;
    QString mensagemSEFAZ;

    void Clear();

    // Clears the record and splits an answer "sessao|codigo|[CCCC|]mensagem|codSEFAZ|msgSEFAZ|...".
    // Fields are neither quoted nor trimmed; a number that does not read gives 0. Without two
    // fields after the message, the whole text is the message.
    void Ler(const QString& resposta);

    // The field numbered from 1, or an empty text when the answer has fewer fields.
    QString campo(int numero) const;
};
