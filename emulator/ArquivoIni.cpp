/*
 * Parses an INI file into its lines, finds sections and keys by scanning those lines, and edits or
 * appends single lines. conteudo() and grava() then write the file back as it was, apart from the
 * edited keys, a dropped byte-order mark and CRLF line endings.
 */
#include "ArquivoIni.h"

#include <QFile>
#include <QSaveFile>

namespace
{

bool ehSecao(const QString& linha, QString* nome)
{
    const QString t = linha.trimmed();
    // A section header is a trimmed line wrapped in brackets, so "[ A ]" gives the name "A".
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (nome)
        *nome = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool separaChave(const QString& linha, QString* chave, QString* valor)
{
    const QString t = linha.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const qsizetype igual = t.indexOf(QLatin1Char('='));
    // Comment lines and lines whose '=' is missing or comes first, such as "=x", are not keys.
    if (igual <= 0)
        return false;
    *chave = t.left(igual).trimmed();
    if (valor)
        *valor = t.mid(igual + 1).trimmed();
    return true;
}

} // namespace

ArquivoIni ArquivoIni::le(const QString& caminho)
{
    ArquivoIni ini;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return ini;
    QString texto = QString::fromUtf8(arquivo.readAll());
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ini.m_linhas = texto.split(QLatin1Char('\n'));
    // Drops the empty piece left by a final newline, so each rewrite does not add a blank line.
    if (!ini.m_linhas.isEmpty() && ini.m_linhas.last().isEmpty())
        ini.m_linhas.removeLast();
    return ini;
}

int ArquivoIni::linhaDaSecao(const QString& secao) const
{
    QString nome;
    for (int i = 0; i < m_linhas.size(); ++i) {
        if (ehSecao(m_linhas[i], &nome) && nome.compare(secao, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ArquivoIni::linhaDaChave(const QString& secao, const QString& chave) const
{
    const int inicio = linhaDaSecao(secao);
    if (inicio < 0)
        return -1;
    QString nome;
    // The search stops at the next section header, and the first matching line wins when a key
    // repeats.
    for (int i = inicio + 1; i < m_linhas.size() && !ehSecao(m_linhas[i], nullptr); ++i) {
        if (separaChave(m_linhas[i], &nome, nullptr) &&
            nome.compare(chave, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ArquivoIni::valor(const QString& secao, const QString& chave, const QString& padrao) const
{
    const int linha = linhaDaChave(secao, chave);
    if (linha < 0)
        return padrao;
    QString nome;
    QString valor;
    separaChave(m_linhas[linha], &nome, &valor);
    // A key that is present with an empty value gives "", not padrao.
    return valor;
}

int ArquivoIni::inteiro(const QString& secao, const QString& chave, int padrao) const
{
    bool ok = false;
    // A missing key reads as "", which toInt rejects, so a missing key also gives padrao.
    const int numero = valor(secao, chave).toInt(&ok);
    return ok ? numero : padrao;
}

void ArquivoIni::define(const QString& secao, const QString& chave, const QString& valor)
{
    const QString linhaNova = chave + QLatin1Char('=') + valor;
    const int linha = linhaDaChave(secao, chave);
    if (linha >= 0) {
        m_linhas[linha] = linhaNova;
        return;
    }
    int inicio = linhaDaSecao(secao);
    if (inicio < 0) {
        if (!m_linhas.isEmpty() && !m_linhas.last().trimmed().isEmpty())
            m_linhas.append(QString());
        m_linhas.append(QLatin1Char('[') + secao + QLatin1Char(']'));
        m_linhas.append(linhaNova);
        return;
    }
    int fim = inicio + 1;
    while (fim < m_linhas.size() && !ehSecao(m_linhas[fim], nullptr))
        ++fim;
    // Steps back over the blank lines that close the section, so with "[A]", "k=1", "", "[B]" the
    // new key goes right after "k=1".
    while (fim > inicio + 1 && m_linhas[fim - 1].trimmed().isEmpty())
        --fim;
    m_linhas.insert(fim, linhaNova);
}

QByteArray ArquivoIni::conteudo() const
{
    QByteArray bytes;
    // Every line, the last one included, ends with CRLF.
    for (const QString& linha : m_linhas)
        bytes += linha.toUtf8() + "\r\n";
    return bytes;
}

bool ArquivoIni::grava(const QString& caminho) const
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    arquivo.write(conteudo());
    return arquivo.commit();
}
