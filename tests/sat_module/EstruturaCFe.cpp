/*
 * Parses XML bytes into a tree of NoCFe elements and checks such a tree against a layout built
 * from Regra values. leDocumento builds the tree with a stack of open elements. venda() and
 * cancelamento() assemble layouts from the V, G and E builders, with vezes and opc setting how
 * many times an element may repeat. confereRaiz then walks rule and element side by side: confere
 * checks one element, and confereFilhos matches its ordered children against the rule sequence.
 * Every problem goes into one list passed by reference, prefixed with the element's path.
 */
#include "EstruturaCFe.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// A linear scan in document order, so when names repeat only the first is ever returned.
const NoCFe* NoCFe::filho(const QString& aNome) const
{
    for (const NoCFe& f : filhos) {
        if (f.nome == aNome)
            return &f;
    }
    return nullptr;
}

// Each path segment descends one level through filho. Empty segments are skipped, so "" returns
// this element and "a//b" behaves like "a/b".
const NoCFe* NoCFe::em(const QString& aCaminho) const
{
    const NoCFe* atual = this;
    for (const QString& parte : aCaminho.split(u'/', Qt::SkipEmptyParts)) {
        atual = atual->filho(parte);
        if (!atual)
            return nullptr;
    }
    return atual;
}

QString NoCFe::valor(const QString& aCaminho) const
{
    const NoCFe* no = em(aCaminho);
    // An element that exists with empty text yields an empty string, which callers can tell apart
    // from the "<ausente>" marker.
    return no ? no->texto : u"<ausente>"_s;
}

std::optional<NoCFe> leDocumento(const QByteArray& aXml, QString* aErro)
{
    QXmlStreamReader leitor(aXml);
    // The stack holds the elements still open. Each finished element is moved into its parent's
    // children, so the tree is built bottom-up without any pointers into it.
    std::vector<NoCFe> pilha;
    std::optional<NoCFe> raiz;
    while (!leitor.atEnd()) {
        switch (leitor.readNext()) {
        case QXmlStreamReader::StartElement: {
            NoCFe no;
            no.nome = leitor.name().toString();
            for (const QXmlStreamAttribute& a : leitor.attributes())
                no.atributos.insert(a.name().toString(), a.value().toString());
            pilha.push_back(std::move(no));
            break;
        }
        // Text can arrive in several Characters events, so it is appended rather than assigned.
        // Text before any element opens has no owner and is dropped.
        case QXmlStreamReader::Characters:
            if (!pilha.empty())
                pilha.back().texto += leitor.text();
            break;
        case QXmlStreamReader::EndElement: {
            // The reader reports an end only after its matching start, so the stack holds the
            // element being closed.
            NoCFe no = std::move(pilha.back());
            pilha.pop_back();
            // Whitespace between child elements is layout, not text.
            if (!no.filhos.empty() && no.texto.trimmed().isEmpty())
                no.texto.clear();
            // An element that closes with no open parent is the root.
            if (pilha.empty())
                raiz = std::move(no);
            else
                pilha.back().filhos.push_back(std::move(no));
            break;
        }
        default:
            break;
        }
    }
    // A read error takes precedence over any partial root. "documento vazio" is used only when the
    // reader saw no error but no element ever closed.
    if (leitor.hasError() || !raiz) {
        if (aErro)
            *aErro = leitor.hasError() ? leitor.errorString() : u"documento vazio"_s;
        return std::nullopt;
    }
    return raiz;
}

namespace EstruturaCFe
{

namespace
{

// One node of a layout. Valor is a leaf whose text must match formato. Grupo is an element whose
// children must follow filhos in order. Escolha is an unnamed slot filled by whichever alternative
// in filhos names the element. min and max bound the consecutive occurrences and default to
// exactly one. Every attribute listed in atributos is required and must match its pattern;
// attributes not listed are rejected.
struct Regra {
    enum class Tipo { Valor, Grupo, Escolha };
    Tipo tipo = Tipo::Valor;
    QString nome;
    int min = 1;
    int max = 1;
    QString formato;
    QMap<QString, QString> atributos;
    std::vector<Regra> filhos;
};

Regra V(const QString& nome, const QString& formato)
{
    Regra r;
    r.nome = nome;
    r.formato = formato;
    return r;
}

Regra G(const QString& nome, std::vector<Regra> filhos, QMap<QString, QString> atributos = {})
{
    Regra r;
    r.tipo = Regra::Tipo::Grupo;
    r.nome = nome;
    r.filhos = std::move(filhos);
    r.atributos = std::move(atributos);
    return r;
}

// The choice's own nome stays empty; matching and checking always go through the alternatives.
Regra E(std::vector<Regra> alternativas)
{
    Regra r;
    r.tipo = Regra::Tipo::Escolha;
    r.filhos = std::move(alternativas);
    return r;
}

// Takes the rule by value, so one base rule can be reused with different bounds.
Regra vezes(Regra r, int min, int max)
{
    r.min = min;
    r.max = max;
    return r;
}

Regra opc(Regra r)
{
    return vezes(std::move(r), 0, 1);
}

const QString kDigitos14 = u"\\d{14}"_s;
// Accepts one to thirteen integer digits and exactly two decimals: "10.50" passes, while "10.5"
// and "10" fail.
const QString kValor2 = u"\\d{1,13}\\.\\d{2}"_s;
const QString kValor4 = u"\\d{1,11}\\.\\d{4}"_s;

// Builds the PIS or COFINS group, which must hold exactly one of five variants named after the
// tax. For "PIS" the rate element is "pPIS" and the first variant is PISAliq with CST, vBC and
// pPIS.
Regra contribuicao(const QString& tributo)
{
    const QString aliquota = u"p"_s + tributo;
    const Regra cst = V(u"CST"_s, u"\\d{2}"_s);
    return G(
        tributo,
        {E({
            G(tributo + u"Aliq"_s, {cst, V(u"vBC"_s, kValor2), V(aliquota, kValor4)}),
            G(tributo + u"Qtde"_s, {cst, V(u"qBCProd"_s, kValor4), V(u"vAliqProd"_s, kValor4)}),
            G(tributo + u"NT"_s, {cst}),
            G(tributo + u"SN"_s, {cst}),
            G(tributo + u"Outr"_s,
              {cst, opc(V(u"vBC"_s, kValor2)), opc(V(aliquota, kValor4)),
               opc(V(u"qBCProd"_s, kValor4)), opc(V(u"vAliqProd"_s, kValor4))}),
        })});
}

// The group itself and all its children are optional, so an empty element of that name passes.
Regra substituicao(const QString& grupo, const QString& aliquota)
{
    return opc(G(grupo, {opc(V(u"vBC"_s, kValor2)), opc(V(aliquota, kValor4)),
                         opc(V(u"qBCProd"_s, kValor4)), opc(V(u"vAliqProd"_s, kValor4))}));
}

Regra imposto()
{
    const Regra orig = V(u"Orig"_s, u"\\d"_s);
    const Regra csosn = V(u"CSOSN"_s, u"\\d{3}"_s);
    const Regra pICMS = V(u"pICMS"_s, u"\\d{1,2}\\.\\d{2}"_s);
    const Regra icms = G(u"ICMS"_s, {E({
                                        G(u"ICMS00"_s, {orig, V(u"CST"_s, u"\\d{2}"_s), pICMS}),
                                        G(u"ICMS40"_s, {orig, V(u"CST"_s, u"\\d{2}"_s)}),
                                        G(u"ICMSSN102"_s, {orig, csosn}),
                                        G(u"ICMSSN900"_s, {orig, csosn, pICMS}),
                                    })});
    const Regra issqn =
        G(u"ISSQN"_s,
          {V(u"vDeducISSQN"_s, kValor2), V(u"vAliq"_s, kValor2), opc(V(u"cMunFG"_s, u"\\d{7}"_s)),
           opc(V(u"cListServ"_s, u".{5}"_s)), opc(V(u"cServTribMun"_s, u".{1,20}"_s)),
           V(u"cNatOp"_s, u"\\d{2}"_s), V(u"indIncFisc"_s, u"\\d"_s)});
    // ICMS and ISSQN are one choice, so an item carries exactly one of them.
    return G(u"imposto"_s, {opc(V(u"vItem12741"_s, kValor2)), E({icms, issqn}),
                            contribuicao(u"PIS"_s), substituicao(u"PISST"_s, u"pPIS"_s),
                            contribuicao(u"COFINS"_s), substituicao(u"COFINSST"_s, u"pCOFINS"_s)});
}

Regra det()
{
    const Regra prod =
        G(u"prod"_s,
          {V(u"cProd"_s, u".{1,60}"_s), opc(V(u"cEAN"_s, u"\\d{8}|\\d{12,14}"_s)),
           V(u"xProd"_s, u".{1,120}"_s), opc(V(u"NCM"_s, u"\\d{2}|\\d{8}"_s)),
           opc(V(u"CEST"_s, u"\\d{7}"_s)), V(u"CFOP"_s, u"\\d{4}"_s), V(u"uCom"_s, u".{1,6}"_s),
           V(u"qCom"_s, kValor4), V(u"vUnCom"_s, u"\\d{1,9}\\.\\d{2,3}"_s),
           V(u"indRegra"_s, u"[AT]"_s), opc(V(u"vDesc"_s, kValor2)), opc(V(u"vOutro"_s, kValor2)),
           vezes(G(u"obsFiscoDet"_s, {V(u"xTextoDet"_s, u".{1,60}"_s)},
                   {{u"xCampoDet"_s, u".{1,20}"_s}}),
                 0, 10)});
    // Allows one to five hundred items. nItem accepts 1 to 999 here; the numbering order is
    // checked separately in confereVenda.
    return vezes(G(u"det"_s, {prod, imposto(), opc(V(u"infAdProd"_s, u".{1,500}"_s))},
                   {{u"nItem"_s, u"[1-9]\\d{0,2}"_s}}),
                 1, 500);
}

Regra venda()
{
    const Regra ide = G(u"ide"_s, {V(u"CNPJ"_s, kDigitos14), V(u"signAC"_s, u".{1,344}"_s),
                                   V(u"numeroCaixa"_s, u"\\d{3}"_s)});
    const Regra emitente =
        G(u"emit"_s,
          {V(u"CNPJ"_s, kDigitos14), V(u"IE"_s, u"\\d{2,14}"_s), opc(V(u"IM"_s, u".{1,15}"_s)),
           opc(V(u"cRegTribISSQN"_s, u"\\d"_s)), V(u"indRatISSQN"_s, u"[SN]"_s)});
    const Regra dest = G(u"dest"_s, {opc(E({V(u"CNPJ"_s, kDigitos14), V(u"CPF"_s, u"\\d{11}"_s)})),
                                     opc(V(u"xNome"_s, u".{2,60}"_s))});
    const Regra entrega =
        opc(G(u"entrega"_s, {V(u"xLgr"_s, u".{2,60}"_s), V(u"nro"_s, u".{1,60}"_s),
                             opc(V(u"xCpl"_s, u".{1,60}"_s)), V(u"xBairro"_s, u".{1,60}"_s),
                             V(u"xMun"_s, u".{2,60}"_s), V(u"UF"_s, u"[A-Z]{2}"_s)}));
    const Regra total =
        G(u"total"_s, {opc(G(u"DescAcrEntr"_s,
                             {E({V(u"vDescSubtot"_s, kValor2), V(u"vAcresSubtot"_s, kValor2)})})),
                       opc(V(u"vCFeLei12741"_s, kValor2))});
    const Regra pgto =
        G(u"pgto"_s, {vezes(G(u"MP"_s, {V(u"cMP"_s, u"\\d{2}"_s), V(u"vMP"_s, kValor2),
                                        opc(V(u"cAdmC"_s, u"\\d{3}"_s))}),
                            1, 10)});
    const Regra infAdic = opc(G(u"infAdic"_s, {opc(V(u"infCpl"_s, u".{1,5000}"_s))}));
    return G(u"CFe"_s, {G(u"infCFe"_s, {ide, emitente, dest, entrega, det(), total, pgto, infAdic},
                          {{u"versaoDadosEnt"_s, u"\\d\\.\\d{2}"_s}})});
}

Regra cancelamento()
{
    const Regra ide = G(u"ide"_s, {V(u"CNPJ"_s, kDigitos14), V(u"signAC"_s, u".{1,344}"_s),
                                   V(u"numeroCaixa"_s, u"\\d{3}"_s)});
    const Regra dest =
        G(u"dest"_s, {opc(E({V(u"CNPJ"_s, kDigitos14), V(u"CPF"_s, u"\\d{11}"_s)}))});
    const Regra obsFisco = vezes(
        G(u"obsFisco"_s, {V(u"xTexto"_s, u".{1,60}"_s)}, {{u"xCampo"_s, u".{1,20}"_s}}), 0, 10);
    // emit and total are groups with no child rules, so any child is reported as out of place and
    // any text as text in a group.
    return G(u"CFeCanc"_s,
             {G(u"infCFe"_s,
                {ide, G(u"emit"_s, {}), dest, G(u"total"_s, {}), opc(G(u"infAdic"_s, {obsFisco}))},
                {{u"chCanc"_s, u"CFe\\d{44}"_s}})});
}

// Compares names only, not content. A choice matches when any of its alternatives does,
// recursively, so nested choices also work.
bool casa(const Regra& r, const NoCFe& no)
{
    if (r.tipo != Regra::Tipo::Escolha)
        return r.nome == no.nome;
    for (const Regra& alternativa : r.filhos) {
        if (casa(alternativa, no))
            return true;
    }
    return false;
}

bool casaInteiro(const QString& formato, const QString& texto)
{
    // The anchored pattern makes the whole text match: "\d{2}" rejects "123" rather than finding
    // "12" inside it.
    const QRegularExpression expressao(QRegularExpression::anchoredPattern(formato));
    return expressao.match(texto).hasMatch();
}

// A value as the regeneration must leave it.
QString sujeira(const QString& texto)
{
    // Checks run in order and stop at the first hit. Any character outside 0x20 to 0x7E comes
    // first, so a value ending in a newline is reported by its code "U+000a", not as a blank at
    // the end. Spaces at the ends come next, then double spaces. An empty result means clean.
    for (const QChar c : texto) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return u"caractere U+%1 fora do ASCII imprimível"_s.arg(int(c.unicode()), 4, 16,
                                                                    QChar(u'0'));
    }
    if (texto != texto.trimmed())
        return u"brancos nas pontas"_s;
    if (texto.contains(u"  "_s))
        return u"brancos repetidos"_s;
    return {};
}

// Declared ahead because confere and confereFilhos call each other.
void confere(const Regra& r, const NoCFe& no, const QString& caminho, QStringList& problemas);

void confereFilhos(const std::vector<Regra>& regras, const NoCFe& no, const QString& caminho,
                   QStringList& problemas)
{
    // i is one cursor over the element's children. Each rule consumes up to max consecutive
    // matching children from i and never backtracks. With rules opc(vDesc), opc(vOutro) and
    // children vOutro, vDesc: vDesc consumes none, which is allowed by min 0; vOutro consumes the
    // first child; the remaining vDesc is then reported as out of place.
    std::size_t i = 0;
    for (const Regra& r : regras) {
        int n = 0;
        // A child whose name matches is consumed even if its content is wrong; its own problems
        // are recorded inside confere.
        while (i < no.filhos.size() && n < r.max && casa(r, no.filhos[i])) {
            confere(r, no.filhos[i], caminho, problemas);
            ++i;
            ++n;
        }
        if (n < r.min) {
            // A choice has no name of its own, so the message names the alternatives instead.
            const QString nome =
                r.tipo == Regra::Tipo::Escolha ? u"uma das alternativas"_s : r.nome;
            problemas << u"%1: falta %2"_s.arg(caminho, nome);
        }
    }
    for (; i < no.filhos.size(); ++i)
        problemas << u"%1/%2: fora de lugar ou inesperado"_s.arg(caminho, no.filhos[i].nome);
}

void confere(const Regra& r, const NoCFe& no, const QString& caminho, QStringList& problemas)
{
    // A choice adds no path segment and delegates to the first alternative whose name matches.
    // Callers arrive here only after casa succeeded, so one alternative does match.
    if (r.tipo == Regra::Tipo::Escolha) {
        for (const Regra& alternativa : r.filhos) {
            if (casa(alternativa, no))
                return confere(alternativa, no, caminho, problemas);
        }
        return;
    }
    // Produces paths such as "/CFe/infCFe/ide", since the root starts from an empty caminho.
    const QString aqui = caminho + u'/' + no.nome;
    // Attributes are checked both ways: the element's against the rule, then the rule's against
    // the element.
    for (auto a = no.atributos.cbegin(); a != no.atributos.cend(); ++a) {
        if (!r.atributos.contains(a.key()))
            problemas << u"%1@%2: atributo inesperado"_s.arg(aqui, a.key());
        else if (!casaInteiro(r.atributos.value(a.key()), a.value()))
            problemas << u"%1@%2: \"%3\" fora do formato"_s.arg(aqui, a.key(), a.value());
    }
    for (auto a = r.atributos.cbegin(); a != r.atributos.cend(); ++a) {
        if (!no.atributos.contains(a.key()))
            problemas << u"%1@%2: atributo ausente"_s.arg(aqui, a.key());
    }
    if (r.tipo == Regra::Tipo::Grupo) {
        // leDocumento clears whitespace only in elements that have children, so an empty group
        // such as "<emit> </emit>" still carries text and is reported.
        if (!no.texto.isEmpty())
            problemas << u"%1: texto \"%2\" num grupo"_s.arg(aqui, no.texto);
        confereFilhos(r.filhos, no, aqui, problemas);
        return;
    }
    if (!no.filhos.empty())
        problemas << u"%1: elementos dentro de um valor"_s.arg(aqui);
    // The format is tried only on clean text, so each value yields at most one text problem.
    if (const QString s = sujeira(no.texto); !s.isEmpty())
        problemas << u"%1: %2 em \"%3\""_s.arg(aqui, s, no.texto);
    else if (!casaInteiro(r.formato, no.texto))
        problemas << u"%1: \"%2\" fora do formato %3"_s.arg(aqui, no.texto, r.formato);
}

QStringList confereRaiz(const Regra& r, const NoCFe& raiz)
{
    QStringList problemas;
    // A wrong root name stops the check, leaving that single problem in the list.
    if (raiz.nome != r.nome)
        problemas << u"raiz %1 em vez de %2"_s.arg(raiz.nome, r.nome);
    else
        confere(r, raiz, QString(), problemas);
    return problemas;
}

} // namespace

QStringList confereVenda(const NoCFe& aRaiz)
{
    QStringList problemas = confereRaiz(venda(), aRaiz);
    if (const NoCFe* infCFe = aRaiz.filho(u"infCFe"_s)) {
        // det items must be numbered 1, 2, 3 in the order they appear, and other children are
        // skipped. The expected number advances regardless of mismatches, so nItem 1, 3, 4 reports
        // both 3 and 4. A missing nItem compares as an empty string.
        int esperado = 1;
        for (const NoCFe& f : infCFe->filhos) {
            if (f.nome != u"det")
                continue;
            if (f.atributos.value(u"nItem"_s) != QString::number(esperado))
                problemas << u"/CFe/infCFe/det: nItem %1 onde se esperava %2"_s
                                 .arg(f.atributos.value(u"nItem"_s))
                                 .arg(esperado);
            ++esperado;
        }
    }
    return problemas;
}

QStringList confereCancelamento(const NoCFe& aRaiz)
{
    return confereRaiz(cancelamento(), aRaiz);
}

} // namespace EstruturaCFe
