/*
 * Builds the folder and file names under which SAT documents are saved, and writes a document
 * there. pasta nests subfolders by CNPJ, model and date as the file settings ask; nomeDoDocumento
 * names a file by the 44 digits of its access key, or by a timestamp when there is no valid key.
 * grava creates the folder, writes through QSaveFile and then syncs the folder entry.
 */
#include "sat/driver/GravacaoSat.h"

#include "common/PastaBase.h"
#include "common/Relogio.h"
#include "platform/GravacaoEmDisco.h"
#include "sat/driver/SatErro.h"
#include "sat/driver/TextoSat.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace GravacaoSat
{

QString pasta(const QString& configurada, const QString& padrao, const QDate& data,
              const TSatConfigArquivos& arquivos, const QString& cnpj)
{
    QString caminho = configurada;
    // Trailing separators of either kind are trimmed so that the levels appended below add exactly
    // one '/' each; an empty setting falls back to the default folder under PastaBase.
    while (caminho.endsWith(u'/') || caminho.endsWith(u'\\'))
        caminho.chop(1);
    if (caminho.isEmpty())
        caminho = PastaBase::sob({padrao});
    const auto nivel = [&caminho](const QString& nome) {
        caminho += u'/' + nome;
    };
    if (arquivos.SepararPorCNPJ)
        nivel(TextoSat::somenteDigitos(cnpj));
    if (arquivos.SepararPorModelo)
        nivel(QStringLiteral("SAT"));
    // With both year and month on, the levels are "yyyy" then "MM"; with month alone they form the
    // single level "yyyyMM".
    if (arquivos.SepararPorAno) {
        nivel(data.toString(QStringLiteral("yyyy")));
        if (arquivos.SepararPorMes)
            nivel(data.toString(QStringLiteral("MM")));
    } else if (arquivos.SepararPorMes) {
        nivel(data.toString(QStringLiteral("yyyyMM")));
    }
    if (arquivos.SepararPorDia)
        nivel(data.toString(QStringLiteral("dd")));
    return QDir::toNativeSeparators(caminho);
}

QString digitosDaChave(const QString& chave)
{
    // Accepts exactly 44 digits, optionally preceded by "CFe" in any case, once surrounding spaces
    // are trimmed; only the digits are returned.
    static const QRegularExpression chaveValida(QStringLiteral("^(?:CFe)?([0-9]{44})$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch achada = chaveValida.match(chave.trimmed());
    return achada.hasMatch() ? achada.captured(1) : QString();
}

QString exigeChaveDoCancelamento(const QString& chave)
{
    QString digitos = digitosDaChave(chave);
    if (digitos.isEmpty())
        throw ESatErro(QStringLiteral("Chave de acesso inválida para cancelamento: \"%1\" (são "
                                      "esperados 44 dígitos, com ou sem \"CFe\" na frente)")
                           .arg(chave));
    return digitos;
}

QString nomeDoDocumento(const QString& pasta, const QString& prefixo, const QString& chave,
                        const QString& sufixo)
{
    // A document with a valid key always gets the same name, so saving it again replaces the
    // earlier file.
    if (const QString digitos = digitosDaChave(chave); !digitos.isEmpty())
        return prefixo + digitos + sufixo + QStringLiteral(".xml");
    // Without a key, the name carries the current time down to milliseconds, and "-2", "-3" and so
    // on are appended until no file of that name is in the folder.
    const QString base = prefixo + QStringLiteral("-sem-chave-") +
                         Relogio::agora().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + sufixo;
    QString nome = base + QStringLiteral(".xml");
    for (int copia = 2; QFileInfo::exists(QDir(pasta).filePath(nome)); ++copia)
        nome = base + QStringLiteral("-%1.xml").arg(copia);
    return nome;
}

QString grava(const QString& pasta, const QString& nome, const QByteArray& conteudo)
{
    // The path is built before the folder is created, so the error below can name the full path.
    QString caminho = QDir::toNativeSeparators(QDir(pasta).filePath(nome));
    if (!QDir().mkpath(pasta))
        throw ESatErro(QStringLiteral("Não foi possível criar a pasta: %1").arg(pasta));
    QSaveFile arquivo(caminho);
    // Failing to open, a short write or a failed commit all raise ESatErro with Qt's error text;
    // QSaveFile only replaces the target on a successful commit.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() ||
        !arquivo.commit())
        throw ESatErro(QStringLiteral("Não foi possível gravar o arquivo: %1\r\n%2")
                           .arg(caminho, arquivo.errorString()));
    // The copy of an authorised document is kept for the tax authority: its name in the folder
    // must survive a power cut as well as its contents, which QSaveFile already synced.
    GravacaoEmDisco::sincronizaPasta(QFile::encodeName(pasta).toStdString());
    return caminho;
}

} // namespace GravacaoSat
