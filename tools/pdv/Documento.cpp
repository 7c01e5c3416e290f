/*
 * Turns a file's bytes into checked document text. decodifica picks the encoding. documentoDe then
 * requires well-formed XML with a CFe root and text that survives a round trip through
 * Windows-1252. leDocumento puts the file checks in front. Each failure is raised as EVorantis
 * with the file's name in front of the message.
 */
#include "tools/pdv/Documento.h"

#include "common/CodePage.h"
#include "common/Erro.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace
{

QString decodifica(const QByteArray& aBytes)
{
    static const QRegularExpression declaracao(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // The declaration is looked for only in the first 200 bytes, read as Latin-1 so that every
    // byte maps to some character.
    const QString cabeca = QString::fromLatin1(aBytes.left(200));
    const auto achou = declaracao.match(cabeca);
    const QString codificacao = achou.hasMatch() ? achou.captured(1).toLower() : QString();
    // A declared ISO-8859-1 is decoded with the Windows-1252 table as well.
    if (codificacao == QStringLiteral("windows-1252") || codificacao == QStringLiteral("cp1252") ||
        codificacao == QStringLiteral("iso-8859-1"))
        return CodePage::deCp1252(aBytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(aBytes);
    // Valid UTF-8 is kept whatever other encoding the declaration names.
    if (!utf8.hasError())
        return texto;
    // A declared encoding that the bytes do not fit as UTF-8 is an error; only undeclared text
    // falls back to Windows-1252.
    if (!codificacao.isEmpty())
        throw EVorantis(QStringLiteral("texto inválido para a codificação %1").arg(codificacao));
    return CodePage::deCp1252(aBytes);
}

} // namespace

QString documentoDe(const QByteArray& aBytes, const QString& aNome)
{
    const QString comErro = aNome + QStringLiteral(": ");
    // A file containing only whitespace counts as empty.
    if (aBytes.trimmed().isEmpty())
        throw EVorantis(comErro + QStringLiteral("arquivo vazio"));
    QString texto;
    try {
        texto = decodifica(aBytes);
    } catch (const EVorantis& e) {
        throw EVorantis(comErro + e.mensagem());
    }
    QXmlStreamReader leitor(texto);
    QString raiz;
    // The whole text is read so that a syntax error anywhere is caught; only the first start
    // element's name is kept.
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (leitor.isStartElement() && raiz.isEmpty())
            raiz = leitor.name().toString();
    }
    if (leitor.hasError())
        throw EVorantis(comErro + QStringLiteral("não é um XML válido (linha %1: %2)")
                                      .arg(leitor.lineNumber())
                                      .arg(leitor.errorString()));
    if (raiz != QStringLiteral("CFe"))
        throw EVorantis(comErro + QStringLiteral("o elemento raiz é <%1>, não <CFe>").arg(raiz));
    // Encoding to Windows-1252 and back must give the same text; any character lost on the way is
    // refused.
    if (CodePage::deCp1252(CodePage::paraCp1252(texto)) != texto)
        throw EVorantis(comErro +
                        QStringLiteral("tem caracteres que o Windows-1252 não representa"));
    return texto;
}

QString leDocumento(const QString& aCaminho)
{
    QFile arquivo(aCaminho);
    if (!QFileInfo::exists(aCaminho))
        throw EVorantis(aCaminho + QStringLiteral(": arquivo não encontrado"));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EVorantis(aCaminho + QStringLiteral(": não foi possível ler (") +
                        arquivo.errorString() + QStringLiteral(")"));
    return documentoDe(arquivo.readAll(), aCaminho);
}
