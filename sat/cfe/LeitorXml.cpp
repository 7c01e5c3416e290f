/*
 * Reads a CF-e document held as text with QXmlStreamReader, element by element. The constructor
 * rejects blank documents and forbidden control characters before any parsing starts. Callers
 * enter the root with entraNaRaiz(), walk children with proximoFilho() and read each one with
 * texto() or a typed reader, or leave it with pular(), then finish with confereFim(). m_caminho
 * holds the name of every element entered but not yet left, so each thrown EVorantis names the
 * element at fault. Typed readers share converte(), which turns blank text into a default value
 * and text that fails to convert into a failure naming the element.
 */
#include "sat/cfe/LeitorXml.h"

#include "common/Erro.h"
#include "sat/cfe/NumeroCFe.h"

namespace
{

// Longer values are cut in failure messages: a 100-character value shows its first 60 characters
// followed by "...".
constexpr qsizetype kTamanhoMaximoDoValorNaMensagem = 60;
// The layout nests a few levels deep; the readers that walk groups by calling themselves stop
// here instead of running out of stack on hostile nesting.
constexpr qsizetype kProfundidadeMaxima = 32;

// XML 1.0 allows no control character but tab, line feed and carriage return, even escaped;
// finding one first gives the operator its code and place instead of a parser's complaint.
void confereCaracteresDeControle(const QString& documento)
{
    // Columns count UTF-16 units; after a line feed the column restarts, so the next character is
    // column 1.
    qsizetype linha = 1;
    qsizetype coluna = 0;
    for (QChar c : documento) {
        ++coluna;
        const char16_t u = c.unicode();
        if (u == u'\n') {
            ++linha;
            coluna = 0;
            continue;
        }
        if ((u < 0x20 && u != u'\t' && u != u'\r') || u == 0xFFFE || u == 0xFFFF) {
            throw EVorantis(
                QStringLiteral("O documento contém um caractere de controle (código %1) "
                               "na linha %2, coluna %3")
                    .arg(int(u))
                    .arg(linha)
                    .arg(coluna));
        }
    }
}

// An empty element stands for a value not informed: zero, or an invalid date or time.
template <typename Conversor>
auto converte(const TLeitorXml& leitor, const QString& valor, Conversor conversor,
              const QString& esperado)
{
    using Valor = typename decltype(conversor(valor))::value_type;
    // A blank value gives the type's default: 0 for numbers, an invalid QDate or QTime.
    if (valor.trimmed().isEmpty())
        return Valor{};
    const auto convertido = conversor(valor);
    // falhaValor() never returns, so the value is dereferenced only when the conversion succeeded.
    if (!convertido)
        leitor.falhaValor(valor, esperado);
    return *convertido;
}

} // namespace

TLeitorXml::TLeitorXml(const QString& documento)
    : m_xml(documento)
{
    // A document made only of blanks fails here with its own message instead of as a parse error.
    if (documento.trimmed().isEmpty())
        throw EVorantis(QStringLiteral("O documento está vazio"));
    confereCaracteresDeControle(documento);
}

void TLeitorXml::entraNaRaiz(const QString& raizEsperada)
{
    // Skips the declaration, comments and other tokens before the first start element.
    while (!m_xml.atEnd() && !m_xml.isStartElement())
        m_xml.readNext();
    // Parse errors met while skipping are reported before the "no element" message.
    confereLeitura();
    if (!m_xml.isStartElement())
        throw EVorantis(QStringLiteral("O documento não tem nenhum elemento XML"));
    if (m_xml.name() != raizEsperada) {
        throw EVorantis(QStringLiteral("O elemento raiz do documento é <%1>; esperado <%2>")
                            .arg(m_xml.name().toString(), raizEsperada));
    }
    // The path starts at the root, so failures read like "root/child/grandchild".
    m_caminho.append(raizEsperada);
    m_raizLida = true;
}

bool TLeitorXml::proximoFilho()
{
    if (m_xml.readNextStartElement()) {
        // The root counts as a level: with 32 names already in the path, entering one more fails.
        if (m_caminho.size() >= kProfundidadeMaxima)
            throw EVorantis(QStringLiteral("O documento tem elementos aninhados demais (mais de "
                                           "%1 níveis, linha %2)")
                                .arg(kProfundidadeMaxima)
                                .arg(m_xml.lineNumber()));
        m_caminho.append(m_xml.name().toString());
        return true;
    }
    // False means the current element ended, or the reader hit an error; errors are reported
    // first, then the ended element leaves the path. When the root ends the path is empty, and
    // later errors say they come after the root.
    confereLeitura();
    m_caminho.removeLast();
    return false;
}

bool TLeitorXml::temAtributo(const QString& nome) const
{
    return m_xml.attributes().hasAttribute(nome);
}

QString TLeitorXml::atributo(const QString& nome) const
{
    return m_xml.attributes().value(nome).toString();
}

void TLeitorXml::rotulaAtual(const QString& rotulo)
{
    // Needs an element in the path; it only changes the label used in messages, not what is read.
    m_caminho.last() = rotulo;
}

QString TLeitorXml::texto()
{
    QString valor = textoDoAtual();
    m_caminho.removeLast();
    return valor;
}

QString TLeitorXml::textoDoAtual()
{
    // A child element inside a text element becomes an UnexpectedElementError, which
    // confereLeitura() turns into the "should hold only text" message.
    QString valor = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    confereLeitura();
    return valor;
}

double TLeitorXml::decimal()
{
    const QString valor = textoDoAtual();
    const double numero = converte(*this, valor, NumeroCFe::leDecimal,
                                   QStringLiteral("um número com ponto decimal, como 12.50"));
    // The element leaves the path only after conversion, so a failure inside converte() still
    // names it.
    m_caminho.removeLast();
    return numero;
}

int TLeitorXml::inteiro()
{
    const QString valor = textoDoAtual();
    const int numero = converte(*this, valor, NumeroCFe::leInteiro,
                                QStringLiteral("um número inteiro, só com dígitos"));
    m_caminho.removeLast();
    return numero;
}

QDate TLeitorXml::data()
{
    const QString valor = textoDoAtual();
    const QDate lida =
        converte(*this, valor, NumeroCFe::leData, QStringLiteral("uma data AAAAMMDD"));
    m_caminho.removeLast();
    return lida;
}

QTime TLeitorXml::hora()
{
    const QString valor = textoDoAtual();
    const QTime lida = converte(*this, valor, NumeroCFe::leHora, QStringLiteral("uma hora HHMMSS"));
    m_caminho.removeLast();
    return lida;
}

QString TLeitorXml::escolha(const QStringList& validos)
{
    const QString valor = textoDoAtual();
    QString codigo = valor.trimmed();
    // Codes are compared trimmed while the failure shows the text as found: with validos {"1",
    // "3"}, " 3 " returns "3", and "2" fails listing "1, 3".
    if (!codigo.isEmpty() && !validos.contains(codigo))
        falhaValor(valor, QStringLiteral("um destes: %1").arg(validos.join(QStringLiteral(", "))));
    m_caminho.removeLast();
    return codigo;
}

void TLeitorXml::pular()
{
    m_xml.skipCurrentElement();
    confereLeitura();
    m_caminho.removeLast();
}

void TLeitorXml::confereFim()
{
    // Reads to the end, so text or a second element after the root surfaces as a parse error.
    while (!m_xml.atEnd())
        m_xml.readNext();
    confereLeitura();
}

void TLeitorXml::falhaValor(const QString& valor, const QString& esperado) const
{
    QString mostrado = valor;
    if (mostrado.size() > kTamanhoMaximoDoValorNaMensagem)
        mostrado = mostrado.left(kTamanhoMaximoDoValorNaMensagem) + QStringLiteral("...");
    throw EVorantis(QStringLiteral("Valor inválido em %1: \"%2\" (esperado %3)")
                        .arg(caminho(), mostrado, esperado));
}

void TLeitorXml::falha(const QString& motivo) const
{
    throw EVorantis(QStringLiteral("%1 (em %2)").arg(motivo, caminho()));
}

QString TLeitorXml::caminho() const
{
    return m_caminho.join(u'/');
}

void TLeitorXml::confereLeitura()
{
    if (!m_xml.hasError())
        return;
    QString onde = QStringLiteral("em ") + caminho();
    // With an empty path, m_raizLida tells a failure before the root from one after it.
    if (m_caminho.isEmpty())
        onde = m_raizLida ? QStringLiteral("depois do elemento raiz")
                          : QStringLiteral("no início do documento");
    switch (m_xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        throw EVorantis(QStringLiteral("O documento está incompleto: termina %1").arg(onde));
    // Both errors get the message that the current element should hold only text.
    case QXmlStreamReader::CustomError:
    case QXmlStreamReader::UnexpectedElementError:
        throw EVorantis(QStringLiteral("O elemento %1 deveria conter só texto").arg(caminho()));
    default:
        throw EVorantis(QStringLiteral("O documento não é um XML válido (linha %1, coluna %2, %3): "
                                       "%4")
                            .arg(m_xml.lineNumber())
                            .arg(m_xml.columnNumber())
                            .arg(onde, m_xml.errorString()));
    }
}
