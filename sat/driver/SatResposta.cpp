/*
 * Parses a device answer into TSatResposta: the text is split on '|', the first two fields give
 * the session and the return code, an optional four-digit field gives an error code, and the next
 * three give the message and the authority's code and message. campo then reads any field by its
 * number from 1.
 */
#include "sat/driver/SatResposta.h"

namespace
{

int inteiroOuZero(const QString& texto)
{
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    return ok ? valor : 0;
}

bool quatroDigitos(const QString& texto)
{
    const QString limpo = texto.trimmed();
    if (limpo.size() != 4)
        return false;
    for (QChar c : limpo) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

void TSatResposta::Clear()
{
    *this = TSatResposta();
}

void TSatResposta::Ler(const QString& resposta)
{
    Clear();
    RetornoStr = resposta;
    // An empty answer leaves the list empty rather than holding one empty field, so every count
    // check fails and the numbers stay 0.
    if (!resposta.isEmpty())
        RetornoLst = resposta.split(u'|');
    const auto campos = RetornoLst.size();
    if (campos >= 2) {
        numeroSessao = inteiroOuZero(RetornoLst[0]);
        codigoDeRetorno = inteiroOuZero(RetornoLst[1]);
    }
    qsizetype mensagem = 2;
    // The third field is an error code only when it is exactly four digits after trimming:
    // "1234|6000|0000|msg|0|ok" puts the message in field 4, while "1234|6000|msg|0|ok" puts it in
    // field 3.
    if (campos >= 3 && quatroDigitos(RetornoLst[2])) {
        codigoDeErro = inteiroOuZero(RetornoLst[2]);
        mensagem = 3;
    }
    if (campos >= mensagem + 3) {
        mensagemRetorno = RetornoLst[mensagem].trimmed();
        codigoSEFAZ = inteiroOuZero(RetornoLst[mensagem + 1]);
        mensagemSEFAZ = RetornoLst[mensagem + 2].trimmed();
    } else {
        mensagemRetorno = resposta;
    }
}

QString TSatResposta::campo(int numero) const
{
    return numero >= 1 && numero <= RetornoLst.size() ? RetornoLst[numero - 1] : QString();
}
