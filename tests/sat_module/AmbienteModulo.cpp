/*
 * Shared helpers for the SAT module tests. They build a sample sale with many items, turn case
 * text into gtest names, catch an EVorantis message, check the line endings and indentation of a
 * regenerated document, and list the files under a folder. ModuloComAparelho adds reading of the
 * driver log. Its arquivoUnico uses arquivosSob to find one output file under the base folder and
 * flags the test when the count is not exactly one.
 */
#include "AmbienteModulo.h"

#include "common/Erro.h"

#include <QDir>
#include <QDirIterator>

using namespace Qt::StringLiterals;

QString vendaComItens(int aItens)
{
    const QString venda = QString::fromUtf8(amostra(u"cfe.xml"_s));
    // The first "<det " and the first "</det>" bound the slice taken as the item to repeat; the +6
    // is the length of "</det>", so fim points just past it.
    const qsizetype inicio = venda.indexOf(u"<det "_s);
    const qsizetype fim = venda.indexOf(u"</det>"_s) + 6;
    const QString item = venda.mid(inicio, fim - inicio);
    QString itens;
    // Each copy has nItem="1" replaced by its number and is followed by a newline and four blanks;
    // for aItens 3 the items are numbered 1, 2 and 3.
    for (int n = 1; n <= aItens; ++n)
        itens += QString(item).replace(u"nItem=\"1\""_s, u"nItem=\"%1\""_s.arg(n)) + u"\n    "_s;
    // Each item costs 2.00; the payment covers them all.
    QString documento = venda.left(inicio) + itens + venda.mid(fim);
    // For 500 items vMP becomes 1000.00; only the literal text 2.00 is replaced, so any other
    // payment value is left as it was.
    return documento.replace(u"<vMP>2.00</vMP>"_s, u"<vMP>%1.00</vMP>"_s.arg(2 * aItens));
}

std::string nomeDeCaso(const QString& aTexto)
{
    std::string nome;
    // gtest names accept only ASCII letters, digits and "_", so accented letters also become "_";
    // "Ação 1" gives "A__o_1".
    for (const QChar c : aTexto)
        nome += c.isLetterOrNumber() && c.unicode() < 0x80 ? char(c.unicode()) : '_';
    return nome.empty() ? std::string("Vazio") : nome;
}

QString falhaDe(const std::function<void()>& aAcao)
{
    try {
        // Only EVorantis is caught; any other exception leaves this helper and fails the test
        // through gtest.
        aAcao();
    } catch (const EVorantis& e) {
        return e.mensagem();
    }
    return u"<sem falha>"_s;
}

QStringList problemasDeTexto(const QByteArray& aDocumento)
{
    QStringList problemas;
    const QByteArray inicio = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>\r\n";
    if (!aDocumento.startsWith(inicio))
        problemas << u"does not start with the declaration and <CFe> on one line"_s;
    if (!aDocumento.endsWith("</CFe>"))
        problemas << u"does not end with </CFe>"_s;
    // Equal counts mean every LF has a CR before it.
    if (aDocumento.count("\n") != aDocumento.count("\r\n"))
        problemas << u"a line ends without CR LF"_s;
    // Starting two bytes before the end of the first line makes linhas[0] the lone "\r", so the
    // loop starts at index 1 and i + 1 is the document's own line number.
    const QList<QByteArray> linhas = aDocumento.mid(inicio.size() - 2).split('\n');
    // Level 1 is inside <CFe>, so the root's children expect 3 blanks and the closing </CFe>
    // expects none.
    int nivel = 1;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QByteArray linha = linhas[i].endsWith('\r') ? linhas[i].chopped(1) : linhas[i];
        const QByteArray semRecuo = linha.trimmed();
        const bool fecha = semRecuo.startsWith("</");
        // Only a bare opening tag raises the level: "<ide>" opens, while "</ide>", "<dest/>" and
        // "<CNPJ>1</CNPJ>" do not.
        const bool abre = !fecha && !semRecuo.endsWith("/>") && !semRecuo.contains("</");
        // A closing tag sits at the level of its opening tag, so the level drops before its
        // indentation is checked.
        if (fecha)
            --nivel;
        const qsizetype recuo = linha.size() - linha.trimmed().size();
        // The second test rejects indentation that trimmed() counts but that is not blanks, such
        // as tabs.
        if (recuo != 3 * nivel || !linha.startsWith(QByteArray(recuo, ' ')))
            problemas << u"line %1 indented by %2 blanks at level %3: %4"_s.arg(i + 1)
                             .arg(recuo)
                             .arg(nivel)
                             .arg(QString::fromUtf8(linha));
        if (abre)
            ++nivel;
    }
    return problemas;
}

QStringList arquivosSob(const QString& aPasta)
{
    QStringList arquivos;
    QDirIterator it(aPasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        arquivos << QDir(aPasta).relativeFilePath(it.next());
    // Sorting removes the filesystem's order, so tests can compare the result with a fixed list.
    arquivos.sort();
    return arquivos;
}

QStringList ModuloComAparelho::logDoDriver() const
{
    return entradasDoLog(modSat->satDriver.ArqLOG);
}

QString ModuloComAparelho::arquivoUnico(const QString& aPasta, const QString& aFim) const
{
    const QString pasta = base.arquivo(aPasta);
    QStringList achados;
    for (const QString& arquivo : arquivosSob(pasta)) {
        if (arquivo.endsWith(aFim))
            achados << arquivo;
    }
    // EXPECT rather than ASSERT lets the test go on; with no match an empty path is returned.
    EXPECT_EQ(achados.size(), 1) << "files ending in " << aFim.toStdString() << " under "
                                 << aPasta.toStdString() << ": "
                                 << achados.join(u", "_s).toStdString();
    return achados.isEmpty() ? QString() : QDir(pasta).filePath(achados.first());
}
