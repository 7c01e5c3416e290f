/*
 * Writes the tool's messages in the local encoding, flushing after each write so that standard
 * output and standard error keep their order, and maps a result to the exit code.
 */
#include "tools/pdv/Saida.h"

#include "common/Erro.h"

#include <QFile>

namespace Saida
{

void escreve(std::FILE* aSaida, const QString& aTexto)
{
    const QByteArray bytes = aTexto.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), aSaida);
    std::fflush(aSaida);
}

int falha(const QString& aMensagem)
{
    escreve(stderr, QStringLiteral("vorantis-pdv: ") + aMensagem.simplified() + u'\n');
    return kFalha;
}

void naFila(const QString& aVenda, qint32 aId)
{
    escreve(stdout, QStringLiteral("Cupom %1 na fila (ID %2), aguardando o Vorantis ...\n")
                        .arg(aVenda)
                        .arg(aId));
}

void semResultado(int aSegundos, qint32 aId)
{
    // Goes to standard error, so standard output holds only the queued line and results.
    escreve(stderr,
            QStringLiteral("vorantis-pdv: sem resultado em %1 s; o cupom ID %2 continua na fila\n")
                .arg(aSegundos)
                .arg(aId));
}

int resultado(const TResultado& aResultado)
{
    escreve(stdout,
            QStringLiteral("STATUS_CUPOM: %1\nNUMERO_CUPOM: %2\nCHAVE: %3\n"
                           "NUMERO_SERIE_SAT: %4\nCODIGO_RETORNO: %5\nMENSAGEM: %6\n")
                .arg(aResultado.statusCupom)
                .arg(aResultado.numeroCupom)
                .arg(aResultado.chave)
                .arg(aResultado.serie)
                .arg(aResultado.retorno)
                // The server's messages may span lines; one line keeps the output parseable.
                .arg(aResultado.mensagem.simplified()));
    // Any status other than "F", whether "E" or empty, gives kComErro.
    return aResultado.statusCupom == QStringLiteral("F") ? kFinalizado : kComErro;
}

void gravaLatencias(const QString& aArquivo, const QList<double>& aLatencias)
{
    QFile arquivo(aArquivo);
    // Truncate replaces an earlier file instead of appending to it.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EVorantis(aArquivo + QStringLiteral(": não foi possível gravar"));
    for (double ms : aLatencias)
        arquivo.write(QByteArray::number(ms, 'f', 3) + '\n');
}

} // namespace Saida
