/*
 * Support code for the emulator tests. It builds sale and cancellation XML with fixed issuer data,
 * reads element texts and attributes back out of returned documents, and computes key check digits
 * on its own. The EmuladorTest fixture owns a temporary folder, the emulated device in it, and the
 * library loaded from that device. A test builds a document, sends it through vende or cancela,
 * and reads the RespostaSat those return. Members are built in declaration order: pasta, then
 * aparelho, then m_biblioteca. The constructor relies on that order, because the device path comes
 * from pasta and the library path comes from aparelho.
 */
#include "Apoio.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

std::ostream& operator<<(std::ostream& saida, const QString& texto)
{
    return saida << texto.toStdString();
}

std::ostream& operator<<(std::ostream& saida, const QByteArray& bytes)
{
    return saida << bytes.toStdString();
}

QByteArray amostra(const char* nome)
{
    // The name is read as Latin-1 and joined to the samples folder given at build time.
    return conteudoDoArquivo(
        QDir(QStringLiteral(VORANTIS_SAMPLES_DIR)).filePath(QString::fromLatin1(nome)));
}

QByteArray documentoVenda(const QList<ItemVenda>& itens, const QString& pagamentos,
                          const QString& total, const QString& dest)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.07\">"
        "<ide><CNPJ>16716114000172</CNPJ>"
        "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
        "<numeroCaixa>001</numeroCaixa></ide>"
        "<emit><CNPJ>08723218000186</CNPJ><IE>149626224113</IE><indRatISSQN>N</indRatISSQN></"
        "emit>");
    // dest is pasted in as raw XML, so an empty string leaves an empty dest group.
    xml += QStringLiteral("<dest>%1</dest>").arg(dest);
    int n = 0;
    for (const ItemVenda& item : itens) {
        // A single-argument arg fills every %1, so nItem, cProd and xProd all get the same item
        // number, starting at 1. The three-argument arg then fills %2, %3 and %4 in that order.
        xml += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%1</cProd><xProd>PRODUTO %1</xProd>"
                              "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>%2</qCom><vUnCom>%3</vUnCom>"
                              "<indRegra>%4</indRegra>")
                   .arg(++n)
                   .arg(item.qCom, item.vUnCom, item.indRegra);
        // Discount and surcharge elements are written only when given, so the default item has
        // neither.
        if (!item.vDesc.isEmpty())
            xml += QStringLiteral("<vDesc>%1</vDesc>").arg(item.vDesc);
        if (!item.vOutro.isEmpty())
            xml += QStringLiteral("<vOutro>%1</vOutro>").arg(item.vOutro);
        xml += QStringLiteral("</prod><imposto>%1</imposto></det>").arg(item.imposto);
    }
    xml += QStringLiteral("<total>%1</total><pgto>%2</pgto></infCFe></CFe>").arg(total, pagamentos);
    return xml.toUtf8();
}

QByteArray documentoCancelamento(const QString& chave)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc>"
                          "<infCFe chCanc=\"%1\"><ide><CNPJ>16716114000172</CNPJ>"
                          "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
                          "<numeroCaixa>001</numeroCaixa></ide><emit></emit><dest></dest>"
                          "<total></total></infCFe></CFeCanc>")
        .arg(chave)
        .toUtf8();
}

QStringList valoresDe(const QByteArray& xml, const QString& elemento)
{
    QStringList valores;
    // atEnd also turns true on a parse error, so malformed XML yields the values found before the
    // error.
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd()) {
        // readElementText consumes the whole element, so a same-named element nested inside it is
        // not listed on its own.
        if (leitor.readNext() == QXmlStreamReader::StartElement && leitor.name() == elemento)
            valores << leitor.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return valores;
}

QString atributoDe(const QByteArray& xml, const QString& elemento, const QString& atributo)
{
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd()) {
        // Only the first matching element is looked at. A missing attribute gives an empty string,
        // and a missing element gives a null QString.
        if (leitor.readNext() == QXmlStreamReader::StartElement && leitor.name() == elemento)
            return leitor.attributes().value(atributo).toString();
    }
    return QString();
}

int digitoDaChave(const QString& corpo)
{
    // -1 matches no real digit, so a body of the wrong length makes the comparison in a test fail.
    if (corpo.size() != 43)
        return -1;
    int soma = 0;
    const int pesos[] = {2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 43; ++i)
        soma += corpo[42 - i].digitValue() * pesos[i % 8];
    const int resto = 11 - soma % 11;
    // A remainder of 0 or 1 gives 11 or 10, both mapped to 0. For example, soma 105 gives 105 % 11
    // = 6, so the result is 5; soma 100 gives remainder 1, so the result is 0.
    return resto >= 10 ? 0 : resto;
}

EmuladorTest::EmuladorTest(const ConfiguracaoEmulador& configuracao)
    : aparelho(pasta.arquivo(QStringLiteral("sat")), configuracao)
    , m_biblioteca(std::make_unique<BibliotecaSat>(aparelho.caminhoBiblioteca()))
{
}

void EmuladorTest::recarrega()
{
    // Destroying first runs dlclose before the new dlopen, so the library can actually be unloaded
    // instead of having its still-open handle reused.
    m_biblioteca.reset();
    m_biblioteca = std::make_unique<BibliotecaSat>(aparelho.caminhoBiblioteca());
}

RespostaSat EmuladorTest::vende(const QByteArray& documento, int sessao)
{
    return RespostaSat(sat().EnviarDadosVenda(sessao, codigoAtivacao, documento.constData()));
}

RespostaSat EmuladorTest::cancela(const QString& chave, int sessao)
{
    const QByteArray doc = documentoCancelamento(chave);
    // The same key goes both as the argument and inside chCanc, so the two agree unless a test
    // builds its own document.
    return RespostaSat(sat().CancelarUltimaVenda(sessao, codigoAtivacao,
                                                 chave.toLatin1().constData(), doc.constData()));
}
