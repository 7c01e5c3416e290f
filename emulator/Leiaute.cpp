/*
 * Checks a sale (CFe) or cancellation (CFeCanc) document, already parsed into NoXml nodes, against
 * the input layout the application must follow. Each check either returns or throws a Rejeicao
 * with code 1999 and a message naming the path of the group or field at fault, so the first
 * failure found ends the whole check. Field values are tested by Regra predicates built from small
 * factories: digits, trimmed text, decimals and fixed choices. campo applies such a predicate to a
 * single leaf element after checking that the element is present and not repeated. verificaVenda
 * walks ide, emit, dest, entrega, the items, then totals and payment, while verificaCancelamento
 * checks far less.
 */
#include "Leiaute.h"

#include "Decimal.h"
#include "NoXml.h"
#include "Rejeicao.h"

#include <functional>
#include <initializer_list>

namespace
{

using Regra = std::function<bool(const QString&)>;

// Never returns: grupo, umGrupoDe and the other checks dereference a result or carry on past a
// failed test only because this always throws.
[[noreturn]] void rejeita(const QString& motivo)
{
    throw Rejeicao{1999, QStringLiteral("Rejeição: ") + motivo};
}

QString nome(const char* texto)
{
    return QString::fromLatin1(texto);
}

// Accepts only ASCII digits in one of the listed lengths. An empty text passes the digit loop but
// has length 0, so it fails unless 0 is listed. For example, digitos({8, 12, 13, 14}) accepts
// "78912345" but refuses "7891234" and "7891234a".
Regra digitos(std::initializer_list<int> tamanhos)
{
    const std::vector<int> aceitos(tamanhos);
    return [aceitos](const QString& valor) {
        for (QChar c : valor) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        return std::find(aceitos.begin(), aceitos.end(), int(valor.size())) != aceitos.end();
    };
}

// The length must lie within the bounds inclusive, and the value may not start or end with
// whitespace: texto(2, 60) refuses " Rua" and "R" but accepts "Rua A".
Regra texto(int minimo, int maximo)
{
    return [minimo, maximo](const QString& valor) {
        return valor.size() >= minimo && valor.size() <= maximo &&
               valor.trimmed().size() == valor.size();
    };
}

// The text must parse through Decimal::le with casas given for both of its counts; the parsed
// value itself is not kept.
Regra decimal(int casas)
{
    return [casas](const QString& valor) {
        return Decimal::le(valor, casas, casas).has_value();
    };
}

// Requires an exact, case-sensitive match with one of the listed texts, so "s" fails umDe({"S",
// "N"}) and "01 " fails a CST list.
Regra umDe(std::initializer_list<const char*> valores)
{
    QStringList aceitos;
    for (const char* v : valores)
        aceitos << nome(v);
    return [aceitos](const QString& valor) {
        return aceitos.contains(valor);
    };
}

// Computes a modulo-11 check digit. The digits before posicao are weighted from the right starting
// at 2, and the weight goes back to 2 after pesoMaximo. A remainder of 0 or 1 requires digit 0,
// and any other remainder r requires 11 - r, so a remainder of 5 requires 6. The caller must
// already have checked that the text is all digits and long enough.
bool digitoConfere(const QString& numero, int posicao, int pesoMaximo)
{
    int soma = 0;
    int peso = 2;
    for (int i = posicao - 1; i >= 0; --i) {
        soma += (numero[i].unicode() - '0') * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return (resto < 2 ? 0 : 11 - resto) == numero[posicao].unicode() - '0';
}

bool cnpjValido(const QString& v)
{
    // Weights cycle from 2 to 9 over the 12, then the 13, digits before each check digit, which
    // are the 13th and 14th characters.
    return digitos({14})(v) && digitoConfere(v, 12, 9) && digitoConfere(v, 13, 9);
}

bool cpfValido(const QString& v)
{
    // With pesoMaximo 11 the weights never wrap: they run 2 to 10 over the first nine digits, then
    // 2 to 11 over ten.
    return digitos({11})(v) && digitoConfere(v, 9, 11) && digitoConfere(v, 10, 11);
}

// A group that must be there.
const NoXml& grupo(const NoXml& pai, const char* filho, const QString& caminho)
{
    const NoXml* no = pai.filho(nome(filho));
    if (!no)
        rejeita(QStringLiteral("grupo %1/%2 ausente").arg(caminho, nome(filho)));
    return *no;
}

// Only one element of that name may appear, and it must be a leaf: an element with children is
// refused even when its text would pass. An absent optional field is not checked at all. The value
// quoted in the message is cut to 60 characters.
void campo(const NoXml& pai, const char* filho, const QString& caminho, bool obrigatorio,
           const Regra& regra)
{
    const auto lista = pai.filhosChamados(nome(filho));
    if (lista.empty()) {
        if (obrigatorio)
            rejeita(QStringLiteral("campo %1/%2 ausente").arg(caminho, nome(filho)));
        return;
    }
    if (lista.size() > 1)
        rejeita(QStringLiteral("campo %1/%2 repetido").arg(caminho, nome(filho)));
    const NoXml& no = *lista.front();
    if (!no.filhos().empty() || !regra(no.texto()))
        rejeita(QStringLiteral("campo %1/%2 com valor inválido: '%3'")
                    .arg(caminho, nome(filho), no.texto().left(60)));
}

// Fields the device fills in are refused in what the application sends.
void semCamposDoSat(const NoXml& pai, const QString& caminho,
                    std::initializer_list<const char*> campos)
{
    // Presence alone is refused, even as an empty element.
    for (const char* c : campos) {
        if (pai.filho(nome(c)))
            rejeita(QStringLiteral("campo %1/%2 é preenchido pelo SAT").arg(caminho, nome(c)));
    }
}

void verificaIde(const NoXml& infCFe)
{
    const NoXml& ide = grupo(infCFe, "ide", QStringLiteral("infCFe"));
    const QString c = QStringLiteral("ide");
    semCamposDoSat(ide, c,
                   {"cUF", "cNF", "mod", "nserieSAT", "nCFe", "dEmi", "hEmi", "cDV", "tpAmb",
                    "assinaturaQRCODE"});
    campo(ide, "CNPJ", c, true, cnpjValido);
    campo(ide, "signAC", c, true, texto(1, 344));
    campo(ide, "numeroCaixa", c, true, digitos({3}));
}

void verificaEmit(const NoXml& infCFe)
{
    const NoXml& grupoEmit = grupo(infCFe, "emit", QStringLiteral("infCFe"));
    const QString c = QStringLiteral("emit");
    semCamposDoSat(grupoEmit, c, {"xNome", "xFant", "enderEmit", "cRegTrib"});
    campo(grupoEmit, "CNPJ", c, true, cnpjValido);
    campo(grupoEmit, "IE", c, true, texto(2, 14));
    campo(grupoEmit, "IM", c, false, texto(1, 15));
    campo(grupoEmit, "cRegTribISSQN", c, false, umDe({"1", "2", "3", "4", "5", "6"}));
    campo(grupoEmit, "indRatISSQN", c, true, umDe({"S", "N"}));
}

void verificaDest(const NoXml& infCFe)
{
    const NoXml* dest = infCFe.filho(QStringLiteral("dest"));
    if (!dest)
        return;
    const QString c = QStringLiteral("dest");
    // dest may hold neither document but never both, and whichever one is present must carry valid
    // check digits.
    if (dest->filho(QStringLiteral("CNPJ")) && dest->filho(QStringLiteral("CPF")))
        rejeita(QStringLiteral("dest com CNPJ e CPF"));
    campo(*dest, "CNPJ", c, false, cnpjValido);
    campo(*dest, "CPF", c, false, cpfValido);
    campo(*dest, "xNome", c, false, texto(2, 60));
}

void verificaEntrega(const NoXml& infCFe)
{
    const NoXml* entrega = infCFe.filho(QStringLiteral("entrega"));
    if (!entrega)
        return;
    const QString c = QStringLiteral("entrega");
    campo(*entrega, "xLgr", c, true, texto(2, 60));
    campo(*entrega, "nro", c, true, texto(1, 60));
    campo(*entrega, "xCpl", c, false, texto(1, 60));
    campo(*entrega, "xBairro", c, true, texto(1, 60));
    campo(*entrega, "xMun", c, true, texto(2, 60));
    // The value must be exactly two uppercase letters: "SP" passes, while "sp" and "S" are
    // refused.
    campo(*entrega, "UF", c, true,
          [](const QString& v) { return v.size() == 2 && v[0].isUpper() && v[1].isUpper(); });
}

// One of the alternative groups, exactly.
const NoXml& umGrupoDe(const NoXml& pai, const QString& caminho,
                       std::initializer_list<const char*> nomes)
{
    // The first alternative found is kept, and finding a second rejects. Finding none rejects too,
    // so exactly one must appear.
    const NoXml* achado = nullptr;
    for (const char* n : nomes) {
        if (const NoXml* no = pai.filho(nome(n))) {
            if (achado)
                rejeita(QStringLiteral("%1 com mais de um grupo").arg(caminho));
            achado = no;
        }
    }
    if (!achado)
        rejeita(QStringLiteral("grupo de %1 ausente").arg(caminho));
    return *achado;
}

// PIS and COFINS share their shapes; only the rate's name differs.
void verificaContribuicao(const NoXml& imposto, const QString& item, const char* tributo,
                          bool obrigatorio)
{
    const QString t = nome(tributo);
    const QString aliq = QStringLiteral("p") + t;
    const auto caminho = [&](const QString& g) {
        return item + QLatin1Char('/') + g;
    };
    const NoXml* grupoExterno = imposto.filho(t);
    if (!grupoExterno) {
        if (obrigatorio)
            rejeita(QStringLiteral("grupo %1/%2 ausente").arg(item, t));
        return;
    }
    // Both taxes' group names are listed here so that a COFINS group placed inside PIS reaches the
    // clearer "dentro de" rejection below instead of "grupo ausente".
    const NoXml& g = umGrupoDe(*grupoExterno, caminho(t),
                               {"PISAliq", "PISQtde", "PISNT", "PISSN", "PISOutr", "COFINSAliq",
                                "COFINSQtde", "COFINSNT", "COFINSSN", "COFINSOutr"});
    if (!g.nome().startsWith(t))
        rejeita(QStringLiteral("grupo %1 dentro de %2").arg(g.nome(), caminho(t)));
    const QString c = caminho(t + QLatin1Char('/') + g.nome());
    const auto cst = [&](std::initializer_list<const char*> aceitos) {
        campo(g, "CST", c, true, umDe(aceitos));
    };
    // The form is whatever follows the tax name: PISAliq gives Aliq and COFINSOutr gives Outr.
    // Outr is the only name left for the final branch.
    const QString forma = g.nome().mid(t.size());
    const auto porValor = [&] {
        campo(g, "vBC", c, true, decimal(2));
        // The rate's name is built from the tax, pPIS or pCOFINS, as a QString, while campo takes
        // a literal name. So it is checked by hand here: it must be present and have four
        // decimals.
        if (!g.filho(aliq))
            rejeita(QStringLiteral("campo %1/%2 ausente").arg(c, aliq));
        if (!decimal(4)(g.textoDe(aliq)))
            rejeita(QStringLiteral("campo %1/%2 com valor inválido").arg(c, aliq));
    };
    const auto porQuantidade = [&] {
        campo(g, "qBCProd", c, true, decimal(4));
        campo(g, "vAliqProd", c, true, decimal(4));
    };
    if (forma == QStringLiteral("Aliq")) {
        cst({"01", "02", "05"});
        porValor();
    } else if (forma == QStringLiteral("Qtde")) {
        cst({"03"});
        porQuantidade();
    } else if (forma == QStringLiteral("NT")) {
        cst({"04", "06", "07", "08", "09"});
    } else if (forma == QStringLiteral("SN")) {
        cst({"49"});
    } else {
        cst({"99"});
        // The Outr form may take either shape: a vBC selects the value form, and otherwise the
        // quantity fields are required.
        if (g.filho(QStringLiteral("vBC")))
            porValor();
        else
            porQuantidade();
    }
}

void verificaContribuicaoST(const NoXml& imposto, const QString& item, const char* grupoST,
                            const char* aliquota)
{
    const NoXml* st = imposto.filho(nome(grupoST));
    if (!st)
        return;
    const QString c = item + QLatin1Char('/') + nome(grupoST);
    // The group is optional, and like Outr it uses vBC to choose between a value base with a rate
    // and a quantity base with a quantity rate.
    if (st->filho(QStringLiteral("vBC"))) {
        campo(*st, "vBC", c, true, decimal(2));
        campo(*st, aliquota, c, true, decimal(4));
    } else {
        campo(*st, "qBCProd", c, true, decimal(4));
        campo(*st, "vAliqProd", c, true, decimal(4));
    }
}

void verificaImposto(const NoXml& det, const QString& item)
{
    const NoXml& imposto = grupo(det, "imposto", item);
    const QString c = item + QStringLiteral("/imposto");
    campo(imposto, "vItem12741", c, false, decimal(2));
    const NoXml* icms = imposto.filho(QStringLiteral("ICMS"));
    const NoXml* issqn = imposto.filho(QStringLiteral("ISSQN"));
    // Comparing the two presences refuses both an item with both taxes and an item with neither.
    if (bool(icms) == bool(issqn))
        rejeita(QStringLiteral("%1 deve ter ICMS ou ISSQN").arg(c));
    if (icms) {
        const NoXml& g = umGrupoDe(*icms, c + QStringLiteral("/ICMS"),
                                   {"ICMS00", "ICMS40", "ICMSSN102", "ICMSSN900"});
        const QString cg = c + QStringLiteral("/ICMS/") + g.nome();
        campo(g, "Orig", cg, true, umDe({"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
        if (g.nome() == QStringLiteral("ICMS00")) {
            campo(g, "CST", cg, true, umDe({"00", "20", "90"}));
            campo(g, "pICMS", cg, true, decimal(2));
        } else if (g.nome() == QStringLiteral("ICMS40")) {
            campo(g, "CST", cg, true, umDe({"40", "41", "50", "60"}));
        } else if (g.nome() == QStringLiteral("ICMSSN102")) {
            campo(g, "CSOSN", cg, true, umDe({"102", "300", "400", "500"}));
        } else {
            campo(g, "CSOSN", cg, true, umDe({"900"}));
            campo(g, "pICMS", cg, true, decimal(2));
        }
    } else {
        const QString cg = c + QStringLiteral("/ISSQN");
        // The device computes these two values, so the application may not send them.
        semCamposDoSat(*issqn, cg, {"vBC", "vISSQN"});
        campo(*issqn, "vDeducISSQN", cg, true, decimal(2));
        campo(*issqn, "vAliq", cg, true, decimal(2));
        campo(*issqn, "cMunFG", cg, false, digitos({7}));
        campo(*issqn, "cListServ", cg, false, texto(5, 5));
        campo(*issqn, "cServTribMun", cg, false, texto(1, 20));
        campo(*issqn, "cNatOp", cg, true, digitos({2}));
        campo(*issqn, "indIncFisc", cg, true, umDe({"1", "2"}));
    }
    // PIS and COFINS are required on every item, while their ST groups are optional.
    verificaContribuicao(imposto, c, "PIS", true);
    verificaContribuicaoST(imposto, c, "PISST", "pPIS");
    verificaContribuicao(imposto, c, "COFINS", true);
    verificaContribuicaoST(imposto, c, "COFINSST", "pCOFINS");
}

void verificaItens(const NoXml& infCFe)
{
    const auto itens = infCFe.filhosChamados(QStringLiteral("det"));
    if (itens.empty())
        rejeita(QStringLiteral("CF-e sem itens (det)"));
    // Between 1 and 500 items are allowed.
    if (itens.size() > 500)
        rejeita(QStringLiteral("CF-e com mais de 500 itens"));
    int esperado = 1;
    for (const NoXml* det : itens) {
        // nItem must count 1, 2, 3 in document order, so items numbered 1 and 3 fail at the second
        // with "onde se esperava 2".
        if (det->atributo(QStringLiteral("nItem")) != QString::number(esperado))
            rejeita(QStringLiteral("det com nItem '%1' onde se esperava %2")
                        .arg(det->atributo(QStringLiteral("nItem")).left(10))
                        .arg(esperado));
        const QString item = QStringLiteral("det[%1]").arg(esperado);
        const NoXml& prod = grupo(*det, "prod", item);
        const QString c = item + QStringLiteral("/prod");
        semCamposDoSat(prod, c, {"vProd", "vItem", "vRatDesc", "vRatAcr"});
        campo(prod, "cProd", c, true, texto(1, 60));
        campo(prod, "cEAN", c, false, digitos({8, 12, 13, 14}));
        campo(prod, "xProd", c, true, texto(1, 120));
        campo(prod, "NCM", c, false, digitos({2, 8}));
        campo(prod, "CEST", c, false, digitos({7}));
        campo(prod, "CFOP", c, true, digitos({4}));
        campo(prod, "uCom", c, true, texto(1, 6));
        campo(prod, "qCom", c, true, decimal(4));
        campo(prod, "vUnCom", c, true, decimal(3));
        campo(prod, "indRegra", c, true, umDe({"A", "T"}));
        campo(prod, "vDesc", c, false, decimal(2));
        campo(prod, "vOutro", c, false, decimal(2));
        // Runs after campo has accepted the format, so value_or(0) matters only if reading fails;
        // a zero quantity such as "0.0000" is refused here.
        if (Decimal::le(prod.textoDe(QStringLiteral("qCom")), 4, 4).value_or(0) <= 0)
            rejeita(QStringLiteral("%1/qCom deve ser maior que zero").arg(c));
        verificaImposto(*det, item);
        // infAdProd is looked up as a child of det itself, outside prod.
        campo(*det, "infAdProd", item, false, texto(1, 500));
        ++esperado;
    }
}

void verificaTotalEPagamento(const NoXml& infCFe)
{
    const NoXml& total = grupo(infCFe, "total", QStringLiteral("infCFe"));
    semCamposDoSat(total, QStringLiteral("total"), {"ICMSTot", "ISSQNtot", "vCFe"});
    if (const NoXml* descAcr = total.filho(QStringLiteral("DescAcrEntr"))) {
        const bool desconto = descAcr->filho(QStringLiteral("vDescSubtot"));
        const bool acrescimo = descAcr->filho(QStringLiteral("vAcresSubtot"));
        // Exactly one of a subtotal discount or a surcharge must be present, and the value check
        // then targets whichever one it is.
        if (desconto == acrescimo)
            rejeita(QStringLiteral("DescAcrEntr deve ter vDescSubtot ou vAcresSubtot"));
        campo(*descAcr, desconto ? "vDescSubtot" : "vAcresSubtot", QStringLiteral("DescAcrEntr"),
              true, decimal(2));
    }
    campo(total, "vCFeLei12741", QStringLiteral("total"), false, decimal(2));

    const NoXml& pgto = grupo(infCFe, "pgto", QStringLiteral("infCFe"));
    semCamposDoSat(pgto, QStringLiteral("pgto"), {"vTroco"});
    const auto meios = pgto.filhosChamados(QStringLiteral("MP"));
    // One to ten payment groups are allowed, each with a two-digit cMP and a two-decimal vMP.
    if (meios.empty() || meios.size() > 10)
        rejeita(QStringLiteral("pgto deve ter de 1 a 10 grupos MP"));
    for (const NoXml* mp : meios) {
        campo(*mp, "cMP", QStringLiteral("pgto/MP"), true, digitos({2}));
        campo(*mp, "vMP", QStringLiteral("pgto/MP"), true, decimal(2));
        campo(*mp, "cAdmC", QStringLiteral("pgto/MP"), false, digitos({3}));
    }
    // infCpl has only an upper bound of 5000 characters, so unlike texto() it may be empty or have
    // spaces at its ends.
    if (const NoXml* infAdic = infCFe.filho(QStringLiteral("infAdic")))
        campo(*infAdic, "infCpl", QStringLiteral("infAdic"), false,
              [](const QString& v) { return v.size() <= 5000; });
}

} // namespace

namespace Leiaute
{

void verificaVenda(const NoXml& cfe, double versaoAparelho)
{
    if (cfe.nome() != QStringLiteral("CFe"))
        rejeita(QStringLiteral("elemento raiz '%1' em vez de CFe").arg(cfe.nome().left(40)));
    const auto infs = cfe.filhosChamados(QStringLiteral("infCFe"));
    // Exactly one infCFe is required; zero or two both reject before anything inside is read.
    if (infs.size() != 1)
        rejeita(QStringLiteral("CFe deve ter um grupo infCFe"));
    const NoXml& infCFe = *infs.front();
    // versaoDadosEnt must be four characters and is read as a count of hundredths, as the division
    // by 100 below shows. "0.07" gives 7, which passes the lower limit of 6, and is refused if
    // versaoAparelho is below 0.07. The 1e-9 margin stops a document version equal to the device's
    // from failing on double rounding.
    const QString versao = infCFe.atributo(QStringLiteral("versaoDadosEnt"));
    const auto numero = Decimal::le(versao, 2, 2);
    if (!numero || versao.size() != 4 || *numero < 6)
        rejeita(QStringLiteral("versaoDadosEnt inválida: '%1'").arg(versao.left(10)));
    if (double(*numero) / 100.0 > versaoAparelho + 1e-9)
        rejeita(QStringLiteral("versaoDadosEnt %1 não suportada por este SAT").arg(versao));
    // Id, versao and versaoSB are written by the device, so their presence rejects.
    for (const char* atributo : {"Id", "versao", "versaoSB"}) {
        if (infCFe.temAtributo(nome(atributo)))
            rejeita(QStringLiteral("atributo infCFe/%1 é preenchido pelo SAT").arg(nome(atributo)));
    }
    // The order decides which fault is reported when there are several, since the first throw ends
    // the check.
    verificaIde(infCFe);
    verificaEmit(infCFe);
    verificaDest(infCFe);
    verificaEntrega(infCFe);
    verificaItens(infCFe);
    verificaTotalEPagamento(infCFe);
}

void verificaCancelamento(const NoXml& cfeCanc)
{
    if (cfeCanc.nome() != QStringLiteral("CFeCanc"))
        rejeita(
            QStringLiteral("elemento raiz '%1' em vez de CFeCanc").arg(cfeCanc.nome().left(40)));
    const auto infs = cfeCanc.filhosChamados(QStringLiteral("infCFe"));
    if (infs.size() != 1)
        rejeita(QStringLiteral("CFeCanc deve ter um grupo infCFe"));
    const NoXml& infCFe = *infs.front();
    const QString chCanc = infCFe.atributo(QStringLiteral("chCanc"));
    // chCanc must be "CFe" followed by exactly 44 digits, 47 characters in all; it is not compared
    // here with any sale.
    if (!chCanc.startsWith(QStringLiteral("CFe")) || !digitos({44})(chCanc.mid(3)))
        rejeita(QStringLiteral("chCanc inválida: '%1'").arg(chCanc.left(60)));
    // Only ide's three application fields are checked, and fields the device fills in are not
    // refused here as they are in a sale.
    const NoXml& ide = grupo(infCFe, "ide", QStringLiteral("infCFe"));
    campo(ide, "CNPJ", QStringLiteral("ide"), true, cnpjValido);
    campo(ide, "signAC", QStringLiteral("ide"), true, texto(1, 344));
    campo(ide, "numeroCaixa", QStringLiteral("ide"), true, digitos({3}));
    // emit and total need only be present; their contents are not checked.
    grupo(infCFe, "emit", QStringLiteral("infCFe"));
    verificaDest(infCFe);
    grupo(infCFe, "total", QStringLiteral("infCFe"));
}

} // namespace Leiaute
