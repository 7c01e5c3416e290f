/*
 * Builds the CF-e sale and cancellation layouts as trees of Regra values and checks a parsed NoXml
 * tree against them, collecting one message per problem. Small builders (folha, texto, grupo,
 * escolha, opcional, repete, comAtributo) compose the rules, and the regraDo... functions assemble
 * them bottom up. Verificador then walks the document: confereElemento checks attributes and
 * either the value or the children, and confereSequencia matches children to a rule sequence
 * greedily, left to right, without backtracking. Each public entry builds its rule tree once, in a
 * function-local static, and runs a fresh Verificador per call, so problem lists and the regex
 * cache are not shared between calls.
 */
#include "LeiauteCFe.h"

#include <QHash>
#include <QRegularExpression>
#include <utility>

namespace LeiauteCFe
{

namespace
{

// One rule of the layout: an element (a leaf with a format or a group with a sequence of
// children), or a choice between sequences that start with different elements.
struct Regra {
    // Marks a choice: only alternativas is read, and nome, formato and filhos go unused; a choice
    // is matched by the name of each alternative's first rule.
    bool escolha = false;
    QString nome;
    // Bounds on consecutive occurrences; the default 1..1 means exactly once, opcional lowers
    // minimo to 0 and repete sets both bounds.
    int minimo = 1;
    int maximo = 1;
    QString formato; // leaves: a pattern the whole value must match
    // A group may hold only whitespace text and its children must fit filhos in order; a leaf,
    // with grupo false, must have no children.
    bool grupo = false;
    std::vector<Regra> filhos;
    // Each alternative is a sequence, and the one whose first rule's name equals the current child
    // is checked, so no alternative may be empty.
    std::vector<std::vector<Regra>> alternativas;
    // Name and whole-value pattern of each attribute the element must carry; any attribute not
    // listed here is reported.
    std::vector<std::pair<QString, QString>> atributos;
};

Regra folha(const QString& nome, const QString& formato)
{
    Regra r;
    r.nome = nome;
    r.formato = formato;
    return r;
}

// Builds a length-bounded free-text leaf: texto("cProd", 1, 60) gives the pattern ".{1,60}".
// Patterns are compiled with DotMatchesEverythingOption, so line breaks count as characters.
Regra texto(const QString& nome, int minimo, int maximo)
{
    return folha(nome, QStringLiteral(".{%1,%2}").arg(minimo).arg(maximo));
}

Regra grupo(const QString& nome, std::vector<Regra> filhos)
{
    Regra r;
    r.nome = nome;
    r.grupo = true;
    r.filhos = std::move(filhos);
    return r;
}

Regra escolha(std::vector<std::vector<Regra>> alternativas)
{
    Regra r;
    r.escolha = true;
    r.alternativas = std::move(alternativas);
    return r;
}

// Only minimo changes, so an optional repeated rule keeps its maximo.
Regra opcional(Regra r)
{
    r.minimo = 0;
    return r;
}

Regra repete(Regra r, int minimo, int maximo)
{
    r.minimo = minimo;
    r.maximo = maximo;
    return r;
}

// Attributes accumulate, so chained calls add several to one element.
Regra comAtributo(Regra r, const QString& nome, const QString& formato)
{
    r.atributos.emplace_back(nome, formato);
    return r;
}

// Unsigned amounts: up to 13 integer digits and exactly two decimals, so "2000.00" fits and
// "2000.0" does not; kDecimal4 allows up to 11 integer digits and exactly four decimals.
const QString kDecimal2 = QStringLiteral("[0-9]{1,13}\\.[0-9]{2}");
const QString kDecimal4 = QStringLiteral("[0-9]{1,11}\\.[0-9]{4}");

// Either the pair vBC and the given rate, or the pair qBCProd and vAliqProd; with aliquota "pPIS"
// the first pair is vBC, pPIS.
std::vector<Regra> baseOuQuantidade(const QString& aliquota)
{
    return {escolha({{folha(QStringLiteral("vBC"), kDecimal2), folha(aliquota, kDecimal4)},
                     {folha(QStringLiteral("qBCProd"), kDecimal4),
                      folha(QStringLiteral("vAliqProd"), kDecimal4)}})};
}

// PIS or COFINS: one of the five groups; and the optional ST group after it.
std::vector<Regra> contribuicao(const QString& prefixo)
{
    // For prefixo "PIS" the rate is pPIS, and the groups are PISAliq, PISQtde, PISNT, PISSN and
    // PISOutr inside PIS, followed by an optional PISST.
    const QString aliquota = QStringLiteral("p") + prefixo;
    const Regra cst = folha(QStringLiteral("CST"), QStringLiteral("[0-9]{2}"));
    // PISOutr holds CST followed by the same base-or-quantity choice that the ST group uses.
    std::vector<Regra> outr{cst};
    for (Regra& r : baseOuQuantidade(aliquota))
        outr.push_back(r);
    const Regra principal =
        grupo(prefixo, {escolha({{grupo(prefixo + QStringLiteral("Aliq"),
                                        {cst, folha(QStringLiteral("vBC"), kDecimal2),
                                         folha(aliquota, kDecimal4)})},
                                 {grupo(prefixo + QStringLiteral("Qtde"),
                                        {cst, folha(QStringLiteral("qBCProd"), kDecimal4),
                                         folha(QStringLiteral("vAliqProd"), kDecimal4)})},
                                 {grupo(prefixo + QStringLiteral("NT"), {cst})},
                                 {grupo(prefixo + QStringLiteral("SN"), {cst})},
                                 {grupo(prefixo + QStringLiteral("Outr"), outr)}})});
    // The ST group is a sibling after the main group, not inside it, and holds only the
    // base-or-quantity choice.
    return {principal, opcional(grupo(prefixo + QStringLiteral("ST"), baseOuQuantidade(aliquota)))};
}

Regra regraDoImposto()
{
    // These leaf rules are copied into several groups; CST and CSOSN are fixed-width digit codes,
    // and pICMS allows up to three integer digits.
    const Regra orig = folha(QStringLiteral("Orig"), QStringLiteral("[0-8]"));
    const Regra cst = folha(QStringLiteral("CST"), QStringLiteral("[0-9]{2}"));
    const Regra csosn = folha(QStringLiteral("CSOSN"), QStringLiteral("[0-9]{3}"));
    const Regra pICMS = folha(QStringLiteral("pICMS"), QStringLiteral("[0-9]{1,3}\\.[0-9]{2}"));
    // ICMS must contain exactly one of its four groups; a second one is not consumed and is
    // reported as out of order.
    const Regra icms =
        grupo(QStringLiteral("ICMS"),
              {escolha({{grupo(QStringLiteral("ICMS00"), {orig, cst, pICMS})},
                        {grupo(QStringLiteral("ICMS40"), {orig, cst})},
                        {grupo(QStringLiteral("ICMSSN102"), {orig, csosn})},
                        {grupo(QStringLiteral("ICMSSN900"), {orig, csosn, pICMS})}})});
    const Regra issqn =
        grupo(QStringLiteral("ISSQN"),
              {folha(QStringLiteral("vDeducISSQN"), kDecimal2),
               folha(QStringLiteral("vAliq"), QStringLiteral("[0-9]{1,3}\\.[0-9]{2}")),
               opcional(folha(QStringLiteral("cMunFG"), QStringLiteral("[0-9]{7}"))),
               opcional(folha(QStringLiteral("cListServ"), QStringLiteral("[0-9]{2}\\.[0-9]{2}"))),
               opcional(texto(QStringLiteral("cServTribMun"), 1, 20)),
               folha(QStringLiteral("cNatOp"), QStringLiteral("[0-9]{2}")),
               folha(QStringLiteral("indIncFisc"), QStringLiteral("[12]"))});
    // Order inside imposto: an optional vItem12741, then exactly one of ICMS or ISSQN, then the
    // PIS, PISST, COFINS and COFINSST rules appended from contribuicao.
    std::vector<Regra> filhos{opcional(folha(QStringLiteral("vItem12741"), kDecimal2)),
                              escolha({{icms}, {issqn}})};
    for (const Regra& r : contribuicao(QStringLiteral("PIS")))
        filhos.push_back(r);
    for (const Regra& r : contribuicao(QStringLiteral("COFINS")))
        filhos.push_back(r);
    return grupo(QStringLiteral("imposto"), filhos);
}

Regra regraDoItem()
{
    // Observation element with a required xCampoDet attribute of 1 to 20 characters and one
    // xTextoDet child; prod allows up to ten of them in a row at its end.
    const Regra obsFiscoDet = comAtributo(
        grupo(QStringLiteral("obsFiscoDet"), {texto(QStringLiteral("xTextoDet"), 1, 60)}),
        QStringLiteral("xCampoDet"), QStringLiteral(".{1,20}"));
    // prod's children must appear exactly in this order; optional ones may be left out but not
    // moved.
    const Regra prod =
        grupo(QStringLiteral("prod"),
              {texto(QStringLiteral("cProd"), 1, 60),
               opcional(folha(QStringLiteral("cEAN"), QStringLiteral("[0-9]{8}|[0-9]{12,14}"))),
               texto(QStringLiteral("xProd"), 1, 120),
               opcional(folha(QStringLiteral("NCM"), QStringLiteral("[0-9]{2}|[0-9]{8}"))),
               opcional(folha(QStringLiteral("CEST"), QStringLiteral("[0-9]{7}"))),
               folha(QStringLiteral("CFOP"), QStringLiteral("[0-9]{4}")),
               texto(QStringLiteral("uCom"), 1, 6), folha(QStringLiteral("qCom"), kDecimal4),
               folha(QStringLiteral("vUnCom"), QStringLiteral("[0-9]{1,9}\\.[0-9]{2,3}")),
               folha(QStringLiteral("indRegra"), QStringLiteral("[AT]")),
               opcional(folha(QStringLiteral("vDesc"), kDecimal2)),
               opcional(folha(QStringLiteral("vOutro"), kDecimal2)), repete(obsFiscoDet, 0, 10)});
    // det repeats 1 to 500 times, and each one needs nItem from 1 to 999 without leading zeros.
    // Because maximo exceeds 1, paths name each det by position, as det[1], det[2].
    return comAtributo(
        repete(grupo(QStringLiteral("det"), {prod, regraDoImposto(),
                                             opcional(texto(QStringLiteral("infAdProd"), 1, 500))}),
               1, 500),
        QStringLiteral("nItem"), QStringLiteral("[1-9][0-9]{0,2}"));
}

Regra regraDaAssinatura()
{
    // Algorithm-bearing elements are empty groups, so any child or non-blank text inside them is
    // reported.
    const auto algoritmo = [](const QString& nome) {
        return comAtributo(grupo(nome, {}), QStringLiteral("Algorithm"), QStringLiteral(".+"));
    };
    // The reference URI must be "#CFe" followed by exactly 44 digits, and Transforms takes one or
    // two Transform elements.
    const Regra reference = comAtributo(
        grupo(QStringLiteral("Reference"),
              {grupo(QStringLiteral("Transforms"),
                     {repete(algoritmo(QStringLiteral("Transform")), 1, 2)}),
               algoritmo(QStringLiteral("DigestMethod")),
               folha(QStringLiteral("DigestValue"), QStringLiteral("[A-Za-z0-9+/=]+"))}),
        QStringLiteral("URI"), QStringLiteral("#CFe[0-9]{44}"));
    return grupo(
        QStringLiteral("Signature"),
        {grupo(QStringLiteral("SignedInfo"),
               {algoritmo(QStringLiteral("CanonicalizationMethod")),
                algoritmo(QStringLiteral("SignatureMethod")), reference}),
         folha(QStringLiteral("SignatureValue"), QStringLiteral("[A-Za-z0-9+/=]+")),
         grupo(QStringLiteral("KeyInfo"),
               {grupo(QStringLiteral("X509Data"), {folha(QStringLiteral("X509Certificate"),
                                                         QStringLiteral("[A-Za-z0-9+/=]+"))})})});
}

Regra regraDoIde()
{
    return grupo(QStringLiteral("ide"),
                 {folha(QStringLiteral("CNPJ"), QStringLiteral("[0-9]{14}")),
                  texto(QStringLiteral("signAC"), 1, 344),
                  folha(QStringLiteral("numeroCaixa"), QStringLiteral("[0-9]{3}"))});
}

// Buyer document as a choice between CNPJ (14 digits) and CPF (11 digits); both callers wrap it in
// opcional, so an absent document is not a problem.
Regra documentoDoComprador()
{
    return escolha({{folha(QStringLiteral("CNPJ"), QStringLiteral("[0-9]{14}"))},
                    {folha(QStringLiteral("CPF"), QStringLiteral("[0-9]{11}"))}});
}

Regra regraDaVenda()
{
    const Regra emitente =
        grupo(QStringLiteral("emit"),
              {folha(QStringLiteral("CNPJ"), QStringLiteral("[0-9]{14}")),
               folha(QStringLiteral("IE"), QStringLiteral("[0-9]{2,14}")),
               opcional(folha(QStringLiteral("IM"), QStringLiteral("[0-9A-Za-z]{1,15}"))),
               opcional(folha(QStringLiteral("cRegTribISSQN"), QStringLiteral("[1-6]"))),
               folha(QStringLiteral("indRatISSQN"), QStringLiteral("[SN]"))});
    // Both children are optional, so an empty dest passes.
    const Regra dest =
        grupo(QStringLiteral("dest"),
              {opcional(documentoDoComprador()), opcional(texto(QStringLiteral("xNome"), 2, 60))});
    const Regra entrega =
        grupo(QStringLiteral("entrega"),
              {texto(QStringLiteral("xLgr"), 2, 60), texto(QStringLiteral("nro"), 1, 60),
               opcional(texto(QStringLiteral("xCpl"), 1, 60)),
               texto(QStringLiteral("xBairro"), 1, 60), texto(QStringLiteral("xMun"), 2, 60),
               folha(QStringLiteral("UF"), QStringLiteral("[A-Z]{2}"))});
    // DescAcrEntr, when present, holds either a discount or a surcharge; a second one is not
    // consumed and is reported as out of order.
    const Regra total =
        grupo(QStringLiteral("total"),
              {opcional(grupo(QStringLiteral("DescAcrEntr"),
                              {escolha({{folha(QStringLiteral("vDescSubtot"), kDecimal2)},
                                        {folha(QStringLiteral("vAcresSubtot"), kDecimal2)}})})),
               opcional(folha(QStringLiteral("vCFeLei12741"), kDecimal2))});
    const Regra mp = grupo(QStringLiteral("MP"),
                           {folha(QStringLiteral("cMP"), QStringLiteral("[0-9]{2}")),
                            folha(QStringLiteral("vMP"), kDecimal2),
                            opcional(folha(QStringLiteral("cAdmC"), QStringLiteral("[0-9]{3}")))});
    // pgto needs 1 to 10 consecutive MP elements; an eleventh is not consumed and is reported as
    // out of order.
    const Regra pgto = grupo(QStringLiteral("pgto"), {repete(mp, 1, 10)});
    const Regra infAdic =
        grupo(QStringLiteral("infAdic"), {opcional(texto(QStringLiteral("infCpl"), 1, 5000))});
    // versaoDadosEnt must be "0." followed by two digits, as in 0.06.
    const Regra infCFe = comAtributo(
        grupo(QStringLiteral("infCFe"), {regraDoIde(), emitente, dest, opcional(entrega),
                                         regraDoItem(), total, pgto, opcional(infAdic)}),
        QStringLiteral("versaoDadosEnt"), QStringLiteral("0\\.[0-9]{2}"));
    // The signature is optional and, when present, must follow infCFe.
    return grupo(QStringLiteral("CFe"), {infCFe, opcional(regraDaAssinatura())});
}

Regra regraDoCancelamento()
{
    const Regra obsFisco =
        comAtributo(grupo(QStringLiteral("obsFisco"), {texto(QStringLiteral("xTexto"), 1, 60)}),
                    QStringLiteral("xCampo"), QStringLiteral(".{1,20}"));
    // In a cancellation, emit and total are required but must be empty, dest may carry only the
    // buyer document, and chCanc is "CFe" plus 44 digits, without the leading # of the signature
    // URI.
    const Regra infCFe =
        comAtributo(grupo(QStringLiteral("infCFe"),
                          {regraDoIde(), grupo(QStringLiteral("emit"), {}),
                           grupo(QStringLiteral("dest"), {opcional(documentoDoComprador())}),
                           grupo(QStringLiteral("total"), {}),
                           opcional(grupo(QStringLiteral("infAdic"), {repete(obsFisco, 0, 10)}))}),
                    QStringLiteral("chCanc"), QStringLiteral("CFe[0-9]{44}"));
    return grupo(QStringLiteral("CFeCanc"), {infCFe});
}

// Accumulates problems in the public list while walking one document; the Textos mode and the
// regex cache last for the whole walk.
class Verificador
{
public:
    explicit Verificador(Textos textos)
        : m_textos(textos)
    {
    }

    QStringList problemas;

    // Checks one element against its rule; caminho is the slash-separated path used in the
    // messages.
    void confereElemento(const Regra& regra, const NoXml& no, const QString& caminho)
    {
        confereAtributos(regra, no, caminho);
        if (regra.grupo) {
            // Whitespace between child elements is tolerated, but any other text in a group is
            // reported.
            if (!no.texto.trimmed().isEmpty())
                problemas << QStringLiteral("%1 é um grupo e tem texto").arg(caminho);
            // confereSequencia advances posicao past every child it accepts; the child it stops on
            // could not be placed.
            std::size_t posicao = 0;
            confereSequencia(regra.filhos, no, posicao, caminho);
            // Only the first unplaced child is reported; any after it are not listed.
            if (posicao < no.filhos.size())
                problemas << QStringLiteral("%1: <%2> fora de ordem ou desconhecido")
                                 .arg(caminho, no.filhos[posicao].nome);
            return;
        }
        // A leaf with children still has its text checked, so both problems can appear together.
        if (!no.filhos.empty())
            problemas << QStringLiteral("%1 deveria conter só texto").arg(caminho);
        confereValor(regra, no.texto, caminho);
    }

private:
    void confereValor(const Regra& regra, const QString& valor, const QString& caminho)
    {
        // expressao anchors the pattern, so the whole value must match, not just a substring.
        if (!expressao(regra.formato).match(valor).hasMatch())
            problemas << QStringLiteral("%1: valor \"%2\" fora do formato %3")
                             .arg(caminho, valor, regra.formato);
        // In Limpos mode the value must be empty or printable ASCII ending in a non-space. The
        // pattern alone allows a leading blank, hence the startsWith check: " MiniPc" matches the
        // pattern but is still reported.
        if (m_textos == Textos::Limpos) {
            static const QRegularExpression limpo(
                QStringLiteral("^([\\x20-\\x7E]*[\\x21-\\x7E])?$"));
            if (!limpo.match(valor).hasMatch() || valor.startsWith(u' '))
                problemas
                    << QStringLiteral("%1: valor \"%2\" não é texto limpo").arg(caminho, valor);
        }
    }

    void confereAtributos(const Regra& regra, const NoXml& no, const QString& caminho)
    {
        QStringList esperados;
        // Checks the declared attributes in rule order, then reports any extra attribute; a
        // missing attribute skips its format check.
        for (const auto& [nome, formato] : regra.atributos) {
            esperados << nome;
            if (!no.atributos.contains(nome)) {
                problemas << QStringLiteral("%1: falta o atributo %2").arg(caminho, nome);
                continue;
            }
            if (!expressao(formato).match(no.atributos.value(nome)).hasMatch())
                problemas << QStringLiteral("%1: atributo %2=\"%3\" fora do formato %4")
                                 .arg(caminho, nome, no.atributos.value(nome), formato);
        }
        for (const QString& nome : no.atributos.keys()) {
            if (!esperados.contains(nome))
                problemas << QStringLiteral("%1: atributo %2 não previsto").arg(caminho, nome);
        }
    }

    // Matches rules in order, each consuming children from posicao. A rule is reported as missing
    // only when it consumed fewer children than its minimo, and posicao never moves back.
    void confereSequencia(const std::vector<Regra>& sequencia, const NoXml& pai,
                          std::size_t& posicao, const QString& caminho)
    {
        for (const Regra& regra : sequencia) {
            int vezes = 0;
            if (!regra.escolha) {
                // Consumes consecutive children with the rule's name, stopping at maximo; extra
                // ones stay for the next rules and end up in the caller's out-of-order report.
                while (posicao < pai.filhos.size() && pai.filhos[posicao].nome == regra.nome &&
                       vezes < regra.maximo) {
                    ++vezes;
                    // An index appears in the path only for rules that can repeat, counting from 1
                    // within this run.
                    const QString sub =
                        regra.maximo > 1
                            ? QStringLiteral("%1/%2[%3]").arg(caminho, regra.nome).arg(vezes)
                            : caminho + u'/' + regra.nome;
                    confereElemento(regra, pai.filhos[posicao++], sub);
                }
                if (vezes < regra.minimo)
                    problemas << QStringLiteral("%1: falta <%2>").arg(caminho, regra.nome);
                continue;
            }
            // A choice picks the alternative by the current child's name and checks that whole
            // alternative as a sequence. It repeats up to maximo times and stops at a child that
            // no alternative starts with.
            while (posicao < pai.filhos.size() && vezes < regra.maximo) {
                const std::vector<Regra>* alternativa = nullptr;
                // The loop does not break, so if two alternatives start with the same name, the
                // last one wins.
                for (const auto& alt : regra.alternativas) {
                    if (alt.front().nome == pai.filhos[posicao].nome)
                        alternativa = &alt;
                }
                if (!alternativa)
                    break;
                // The alternative is checked with the parent's path and position, so its rules
                // read siblings, not a nested element.
                confereSequencia(*alternativa, pai, posicao, caminho);
                ++vezes;
            }
            // A missing choice lists the first names of all alternatives, for example "falta um de
            // <CNPJ|CPF>".
            if (vezes < regra.minimo) {
                QStringList nomes;
                for (const auto& alt : regra.alternativas)
                    nomes << alt.front().nome;
                problemas << QStringLiteral("%1: falta um de <%2>").arg(caminho, nomes.join(u'|'));
            }
        }
    }

    // Compiles each distinct pattern once and caches it by its text; the pattern is wrapped by
    // anchoredPattern, and . also matches line breaks.
    const QRegularExpression& expressao(const QString& formato)
    {
        auto achada = m_expressoes.find(formato);
        if (achada == m_expressoes.end())
            achada = m_expressoes.insert(
                formato, QRegularExpression(QRegularExpression::anchoredPattern(formato),
                                            QRegularExpression::DotMatchesEverythingOption));
        return *achada;
    }

    Textos m_textos;
    QHash<QString, QRegularExpression> m_expressoes;
};

QStringList confere(const Regra& raiz, const NoXml& documento, Textos textos)
{
    Verificador verificador(textos);
    // A wrong root returns this single problem without checking anything below it.
    if (documento.nome != raiz.nome)
        return {QStringLiteral("raiz <%1>, esperada <%2>").arg(documento.nome, raiz.nome)};
    verificador.confereElemento(raiz, documento, raiz.nome);
    return verificador.problemas;
}

} // namespace

QStringList confereVenda(const NoXml& documento, Textos textos)
{
    // Built on the first call and reused afterwards; the rule tree is only read once built.
    static const Regra regra = regraDaVenda();
    return confere(regra, documento, textos);
}

QStringList confereCancelamento(const NoXml& documento, Textos textos)
{
    static const Regra regra = regraDoCancelamento();
    return confere(regra, documento, textos);
}

} // namespace LeiauteCFe
