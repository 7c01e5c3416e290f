/*
 * Implements the element tree: le builds it from bytes with a streaming reader and a stack of open
 * elements, and canonico writes it back recursively with sorted attributes and escaped text. The
 * accessors scan children and attributes linearly and return the first match by name. Children are
 * held by value in a vector, so pointers from filho or filhosChamados and the reference from
 * acrescenta stop being valid once that vector grows.
 */
#include "NoXml.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace
{

// Deepest stack of open elements le accepts; an element opened at a 33rd level fails the read.
constexpr std::size_t profundidadeMaxima = 32;

// Text escaping as canonical XML requires: &, <, > and CR become references, while quotes, tab and
// LF stay literal.
QString escapaTexto(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (QChar c : texto) {
        switch (c.unicode()) {
        case '&':
            saida += QStringLiteral("&amp;");
            break;
        case '<':
            saida += QStringLiteral("&lt;");
            break;
        case '>':
            saida += QStringLiteral("&gt;");
            break;
        case '\r':
            saida += QStringLiteral("&#xD;");
            break;
        default:
            saida += c;
        }
    }
    return saida;
}

// Attribute escaping differs from text: > stays literal, while the quote and tab, LF and CR become
// references. This lets whitespace in values survive attribute normalisation when the document is
// read again.
QString escapaAtributo(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (QChar c : texto) {
        switch (c.unicode()) {
        case '&':
            saida += QStringLiteral("&amp;");
            break;
        case '<':
            saida += QStringLiteral("&lt;");
            break;
        case '"':
            saida += QStringLiteral("&quot;");
            break;
        case '\t':
            saida += QStringLiteral("&#x9;");
            break;
        case '\n':
            saida += QStringLiteral("&#xA;");
            break;
        case '\r':
            saida += QStringLiteral("&#xD;");
            break;
        default:
            saida += c;
        }
    }
    return saida;
}

} // namespace

NoXml::NoXml(QString nome, QString texto)
    : m_nome(std::move(nome))
    , m_texto(std::move(texto))
{
}

QString NoXml::atributo(const QString& nome) const
{
    for (const auto& [chave, valor] : m_atributos) {
        if (chave == nome)
            return valor;
    }
    return QString();
}

bool NoXml::temAtributo(const QString& nome) const
{
    return std::any_of(m_atributos.begin(), m_atributos.end(),
                       [&nome](const auto& a) { return a.first == nome; });
}

// An existing name keeps its position and only its value changes; a new name goes at the end.
void NoXml::defineAtributo(const QString& nome, const QString& valor)
{
    for (auto& atributo : m_atributos) {
        if (atributo.first == nome) {
            atributo.second = valor;
            return;
        }
    }
    m_atributos.append({nome, valor});
}

const NoXml* NoXml::filho(const QString& nome) const
{
    for (const NoXml& f : m_filhos) {
        if (f.m_nome == nome)
            return &f;
    }
    return nullptr;
}

NoXml* NoXml::filho(const QString& nome)
{
    for (NoXml& f : m_filhos) {
        if (f.m_nome == nome)
            return &f;
    }
    return nullptr;
}

// Every child with that name, in document order; empty when there is none.
std::vector<const NoXml*> NoXml::filhosChamados(const QString& nome) const
{
    std::vector<const NoXml*> lista;
    for (const NoXml& f : m_filhos) {
        if (f.m_nome == nome)
            lista.push_back(&f);
    }
    return lista;
}

QString NoXml::textoDe(const QString& nome) const
{
    const NoXml* f = filho(nome);
    return f ? f->m_texto : QString();
}

// The returned reference points into m_filhos, so a later acrescenta may move the element and
// leave it dangling.
NoXml& NoXml::acrescenta(NoXml filho)
{
    m_filhos.push_back(std::move(filho));
    return m_filhos.back();
}

QString NoXml::canonico() const
{
    QString saida;
    escreve(saida);
    return saida;
}

void NoXml::escreve(QString& saida) const
{
    saida += QLatin1Char('<') + m_nome;
    // Sorts a copy, so the stored attribute order is untouched; QString compares by UTF-16 code
    // units, e.g. "Id" comes before "versao".
    auto ordenados = m_atributos;
    std::sort(ordenados.begin(), ordenados.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [chave, valor] : ordenados)
        saida += QLatin1Char(' ') + chave + QStringLiteral("=\"") + escapaAtributo(valor) +
                 QLatin1Char('"');
    saida += QLatin1Char('>');
    // Text is written only for leaf elements, so any text on an element with children is never
    // output.
    if (m_filhos.empty())
        saida += escapaTexto(m_texto);
    for (const NoXml& f : m_filhos)
        f.escreve(saida);
    saida += QStringLiteral("</") + m_nome + QLatin1Char('>');
}

std::optional<NoXml> NoXml::le(const QByteArray& xml, QString* erro)
{
    QXmlStreamReader leitor(xml);
    std::vector<NoXml> pilha;
    std::optional<NoXml> raiz;
    while (!leitor.atEnd()) {
        switch (leitor.readNext()) {
        // Any document type declaration fails the read, which also keeps entity declarations out
        // of the document.
        case QXmlStreamReader::DTD:
            *erro = QStringLiteral("declaração de tipo de documento não permitida");
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            // raiz is set only when the root closes, so a new element after that is a second
            // top-level element.
            if (raiz) {
                *erro = QStringLiteral("conteúdo após o elemento raiz");
                return std::nullopt;
            }
            // The layout nests seven levels deep; a limit keeps hostile nesting from
            // exhausting the stack of the recursive writer and destructor.
            if (pilha.size() >= profundidadeMaxima) {
                *erro = QStringLiteral("elementos aninhados demais");
                return std::nullopt;
            }
            // Only local names are kept for the element and its attributes, so namespace prefixes
            // are lost.
            NoXml no(leitor.name().toString());
            for (const QXmlStreamAttribute& a : leitor.attributes())
                no.m_atributos.append({a.name().toString(), a.value().toString()});
            pilha.push_back(std::move(no));
            break;
        }
        case QXmlStreamReader::Characters:
            // Characters outside any open element are dropped; whitespace between child elements
            // still gathers here.
            if (!pilha.empty())
                pilha.back().m_texto += leitor.text();
            break;
        case QXmlStreamReader::EndElement: {
            NoXml no = std::move(pilha.back());
            pilha.pop_back();
            // Clears the whitespace gathered between child elements, so an element with children
            // carries no text.
            if (!no.m_filhos.empty())
                no.m_texto.clear();
            if (pilha.empty())
                raiz = std::move(no);
            else
                pilha.back().m_filhos.push_back(std::move(no));
            break;
        }
        default:
            break;
        }
    }
    // An error ends the loop through atEnd; input that stops mid-document ends here too.
    if (leitor.hasError()) {
        *erro = QStringLiteral("XML mal formado: %1 (linha %2)")
                    .arg(leitor.errorString())
                    .arg(leitor.lineNumber());
        return std::nullopt;
    }
    // Reached when the reader ends without error but no element has closed at the top level.
    if (!raiz) {
        *erro = QStringLiteral("documento sem elemento raiz");
        return std::nullopt;
    }
    return raiz;
}
