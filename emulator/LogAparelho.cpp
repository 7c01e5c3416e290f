/*
 * Keeps the device log: each call opens the file, trims it if it has grown past the limit, then
 * appends one timestamped line. argumento formats one argument for such a line and caps its
 * length.
 */
#include "LogAparelho.h"

#include <QFile>

namespace
{

constexpr qint64 tamanhoMaximo = 4 * 1024 * 1024;
constexpr qsizetype argumentoMaximo = 64 * 1024;

void encurta(QFile& arquivo)
{
    // Only a file above 4 MB is trimmed; reading from the middle keeps the newer half. The partial
    // line at the cut is dropped up to its CR LF, and with no CR LF left the file becomes empty.
    if (arquivo.size() <= tamanhoMaximo || !arquivo.seek(arquivo.size() / 2))
        return;
    QByteArray resto = arquivo.readAll();
    const qsizetype fimDaLinha = resto.indexOf("\r\n");
    resto = fimDaLinha < 0 ? QByteArray() : resto.mid(fimDaLinha + 2);
    arquivo.resize(0);
    arquivo.seek(0);
    arquivo.write(resto);
}

} // namespace

namespace LogAparelho
{

void registra(const QString& arquivo, const QDateTime& momento, bool sucesso, const QString& texto)
{
    QString linha = texto;
    // CR is removed and LF becomes the two characters backslash n, so "a\r\nb" is logged as a\nb
    // on one line.
    linha.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    const QString completa = momento.toString(QStringLiteral("yyyyMMddHHmmss")) +
                             QStringLiteral("|SAT|") +
                             (sucesso ? QStringLiteral("info|") : QStringLiteral("erro|")) + linha;
    QFile saida(arquivo);
    if (!saida.open(QIODevice::ReadWrite))
        return;
    encurta(saida);
    // Moves to the end after encurta, so the line is appended whether or not the file was trimmed.
    saida.seek(saida.size());
    saida.write(completa.toUtf8() + "\r\n");
}

QString argumento(const QString& nome, const QString& valor)
{
    if (valor.size() <= argumentoMaximo)
        return nome + QLatin1Char('=') + valor;
    return nome + QLatin1Char('=') + valor.left(argumentoMaximo) +
           QStringLiteral("...[%1 caracteres]").arg(valor.size());
}

} // namespace LogAparelho
