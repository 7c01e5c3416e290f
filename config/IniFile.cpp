/*
 * Reads and rewrites an INI file line by line. carrega turns raw bytes into lines and records two
 * things about the file: whether it starts with a UTF-8 byte-order mark (if not, it is decoded as
 * Windows-1252) and which line break it uses. le searches the lines from the last good reading
 * that UltimaLeituraBoa keeps. grava instead loads the file fresh from disk, changes or adds one
 * line, and writes everything back with the same encoding and line break. It writes through
 * QSaveFile, so the old file is replaced only by a complete new one.
 */
#include "config/IniFile.h"

#include "common/CodePage.h"
#include "common/Erro.h"
#include "config/UltimaLeituraBoa.h"

#include <QFile>
#include <QSaveFile>

namespace
{

const QByteArray kBomUtf8("\xEF\xBB\xBF");

// A line is a section header when, trimmed, it starts with '[' and contains a ']'; text after the
// ']' is ignored, so "[CONEXAO] ;x" gives "CONEXAO".
std::optional<QString> nomeDaSecao(const QString& linha)
{
    const QString t = linha.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const auto fim = t.indexOf(u']');
    if (fim < 0)
        return std::nullopt;
    // Takes the characters between the brackets, trimmed: "[ A ]" gives "A" and "[]" gives an
    // empty name.
    return t.mid(1, fim - 1).trimmed();
}

std::optional<QString> nomeDaChave(const QString& linha)
{
    // Splits at the first '=', so a value may contain '='; a line without '=' (blank or comment)
    // is never a key.
    const auto igual = linha.indexOf(u'=');
    if (igual < 0)
        return std::nullopt;
    return linha.left(igual).trimmed();
}

QString valorDaLinha(const QString& linha)
{
    // Only one pair of enclosing double quotes is removed: "\"a b\"" gives a b, while a value that
    // is a single '"' stays as it is.
    QString valor = linha.mid(linha.indexOf(u'=') + 1).trimmed();
    if (valor.size() >= 2 && valor.startsWith(u'"') && valor.endsWith(u'"'))
        valor = valor.mid(1, valor.size() - 2);
    return valor;
}

bool mesmoNome(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value is one line of the file: the line breaks of a pasted text are dropped.
QString umaLinha(QString valor)
{
    valor.remove(u'\r');
    valor.remove(u'\n');
    return valor;
}

} // namespace

IniFile::IniFile(QString caminho)
    : m_caminho(std::move(caminho))
{
}

// Nothing when the file cannot be opened, so grava starts from an empty content and creates the
// file with only the new section.
std::optional<QByteArray> IniFile::bytesParaGravar() const
{
    QFile arquivo(m_caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    return arquivo.readAll();
}

IniFile::Conteudo IniFile::carrega(const std::optional<QByteArray>& aBytes)
{
    Conteudo conteudo;
    if (!aBytes)
        return conteudo;
    const QByteArray& bytes = *aBytes;
    QString texto;
    if (bytes.startsWith(kBomUtf8)) {
        conteudo.comBomUtf8 = true;
        texto = QString::fromUtf8(bytes.mid(kBomUtf8.size()));
    } else {
        texto = CodePage::deCp1252(bytes);
    }
    // Any CRLF makes the file CRLF: "a\r\nb\nc" gives "\r\n" and "a\nb" gives "\n"; a file with no
    // line feed at all, empty included, gets "\r\n".
    conteudo.quebra = texto.contains(QStringLiteral("\r\n")) || !texto.contains(u'\n')
                          ? QStringLiteral("\r\n")
                          : QStringLiteral("\n");
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    conteudo.linhas = texto.split(u'\n');
    // Splitting "a\nb\n" yields a, b and an empty last entry; dropping it lets grava's join plus
    // one final break give back "a\nb\n" without adding a blank line.
    if (!conteudo.linhas.isEmpty() && conteudo.linhas.last().isEmpty())
        conteudo.linhas.removeLast();
    return conteudo;
}

std::optional<QString> IniFile::le(const QString& secao, const QString& chave) const
{
    bool naSecao = false;
    bool secaoVista = false;
    for (const QString& linha : carrega(UltimaLeituraBoa::le(m_caminho)).linhas) {
        if (const auto nome = nomeDaSecao(linha)) {
            // Leaving the first matching section ends the search, so a key under a later duplicate
            // of that section is never read, as in grava.
            if (secaoVista && naSecao)
                break;
            naSecao = mesmoNome(*nome, secao);
            secaoVista = secaoVista || naSecao;
            continue;
        }
        if (!naSecao)
            continue;
        // The first line with the key wins; later duplicates in the same section are ignored.
        if (const auto nome = nomeDaChave(linha); nome && mesmoNome(*nome, chave))
            return valorDaLinha(linha);
    }
    return std::nullopt;
}

void IniFile::grava(const QString& secao, const QString& chave, const QString& valor) const
{
    // Built from the bytes on disk, not from UltimaLeituraBoa, so a write never brings back lines
    // from an older reading.
    Conteudo conteudo = carrega(bytesParaGravar());
    QStringList& linhas = conteudo.linhas;
    const QString novaLinha = chave + u'=' + umaLinha(valor);

    // ultimaDaSecao is the section's last non-blank line. For "[A]","x=1","","[B]" it is 1, so a
    // new key goes at 2, ahead of the blank separator line.
    qsizetype inicioSecao = -1;
    qsizetype ultimaDaSecao = -1;
    qsizetype linhaDaChave = -1;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (const auto nome = nomeDaSecao(linhas[i])) {
            // The next header after the matched section stops the scan, so only the first
            // occurrence of a section is edited.
            if (inicioSecao >= 0)
                break;
            if (mesmoNome(*nome, secao))
                inicioSecao = ultimaDaSecao = i;
            continue;
        }
        if (inicioSecao < 0)
            continue;
        if (!linhas[i].trimmed().isEmpty())
            ultimaDaSecao = i;
        if (const auto nome = nomeDaChave(linhas[i]); nome && mesmoNome(*nome, chave)) {
            linhaDaChave = i;
            break;
        }
    }

    if (linhaDaChave >= 0) {
        // The whole line is replaced: spacing, quotes and the key's letter case become those of
        // the call.
        linhas[linhaDaChave] = novaLinha;
    } else if (inicioSecao >= 0) {
        linhas.insert(ultimaDaSecao + 1, novaLinha);
    } else {
        // A missing section is appended at the end of the file, directly after the last line.
        linhas.append(u'[' + secao + u']');
        linhas.append(novaLinha);
    }

    // The file always ends with one line break of its own kind.
    QString texto = linhas.join(conteudo.quebra) + conteudo.quebra;
    const QByteArray bytes =
        conteudo.comBomUtf8 ? kBomUtf8 + texto.toUtf8() : CodePage::paraCp1252(texto);
    QSaveFile arquivo(m_caminho);
    // setDirectWriteFallback lets QSaveFile write straight into the target when it cannot create
    // its temporary file beside it.
    arquivo.setDirectWriteFallback(true);
    // A full disk or a file-size limit can cut the write short without an error from commit(),
    // so the size on disk is checked before the new file replaces the old one.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() ||
        !arquivo.flush() || arquivo.size() != bytes.size() || !arquivo.commit()) {
        throw EVorantis(QStringLiteral("Unable to write to %1").arg(m_caminho));
    }
}
