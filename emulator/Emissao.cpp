/*
 * Builds the XML the device returns for an authorised sale or cancellation from the document the
 * application sent. venda works through the items in two passes: first vProd from qCom and vUnCom
 * plus the discount check, then, once rateia has apportioned any subtotal discount and surcharge,
 * vItem, the tax amounts and the completed product group. Totals are then summed separately for
 * ICMS and ISSQN items, payments are checked against vCFe, and infCFe, its signature and the root
 * are assembled. Money is in cents and rates are scaled integers; the helpers here throw every
 * inconsistency or overflow as Rejeicao 1999. cancelamento builds a shorter document from the
 * values kept of the last sale.
 */
#include "Emissao.h"

#include "ChaveAcesso.h"
#include "Decimal.h"
#include "NoXml.h"
#include "Rejeicao.h"

#include <limits>
#include <optional>

namespace
{

[[noreturn]] void rejeita(const QString& motivo)
{
    // Every rejection raised through this helper carries code 1999, with the reason after a fixed
    // prefix.
    throw Rejeicao{1999, QStringLiteral("Rejeição: ") + motivo};
}

// Turns the empty result Decimal gives on overflow or negative input into a rejection that names
// the item.
qint64 exige(std::optional<qint64> valor, const QString& oQue)
{
    if (!valor)
        rejeita(QStringLiteral("valor fora do limite em ") + oQue);
    return *valor;
}

// A sum of amounts the device cannot hold is refused, as it refuses any value beyond its limits.
qint64 mais(qint64 a, qint64 b, const QString& oQue)
{
    constexpr qint64 maior = std::numeric_limits<qint64>::max();
    constexpr qint64 menor = std::numeric_limits<qint64>::min();
    // The limit is checked before adding: with a = max - 5 and b = 10, a > max - 10 holds and the
    // sum is refused.
    if ((b > 0 && a > maior - b) || (b < 0 && a < menor - b))
        rejeita(QStringLiteral("soma fora do limite em ") + oQue);
    return a + b;
}

// Amounts of money in cents.
qint64 dinheiro(const NoXml& pai, const char* campo)
{
    const QString texto = pai.textoDe(QString::fromLatin1(campo));
    // A missing or empty field counts as 0, and so does text Decimal cannot read.
    return texto.isEmpty() ? 0 : Decimal::le(texto, 2, 2).value_or(0);
}

QString reais(qint64 centavos)
{
    return Decimal::escreve(centavos, 2);
}

struct Valores {
    // Amounts in cents; issqn marks an item taxed by ISSQN rather than ICMS.
    qint64 vProd = 0, vDesc = 0, vOutro = 0, vRatDesc = 0, vRatAcr = 0, vItem = 0;
    qint64 vICMS = 0, vPIS = 0, vCOFINS = 0, vPISST = 0, vCOFINSST = 0;
    qint64 vBCISSQN = 0, vISSQN = 0;
    bool issqn = false;

    // The item's value before apportionment: vProd - vDesc + vOutro, with the addition going
    // through mais.
    qint64 base(const QString& item) const { return mais(vProd - vDesc, vOutro, item); }
};

// vPIS or vCOFINS of one of their groups: base times rate, or quantity times amount per unit.
qint64 contribuicao(const NoXml& grupo, const QString& aliquota, const QString& item)
{
    // With vBC 100.00 (10000) and a rate of 0.0165 (165 at four decimals), multiplica gives
    // 1650000 / 10^4 = 165, that is 1.65.
    if (grupo.filho(QStringLiteral("vBC"))) {
        const qint64 base = dinheiro(grupo, "vBC");
        const qint64 taxa = Decimal::le(grupo.textoDe(aliquota), 4, 4).value_or(0);
        return exige(Decimal::multiplica(base, 2, taxa, 4, 2), item);
    }
    if (grupo.filho(QStringLiteral("qBCProd"))) {
        const qint64 qtd = Decimal::le(grupo.textoDe(QStringLiteral("qBCProd")), 4, 4).value_or(0);
        const qint64 valor =
            Decimal::le(grupo.textoDe(QStringLiteral("vAliqProd")), 4, 4).value_or(0);
        return exige(Decimal::multiplica(qtd, 4, valor, 4, 2), item);
    }
    // -1 means the group has neither a base nor a quantity; the caller then writes no value field.
    return -1;
}

// Inserts a field right after the named one (at the end when it is missing).
void insereApos(NoXml& pai, const QString& depoisDe, NoXml novo)
{
    auto& filhos = pai.filhos();
    for (auto it = filhos.begin(); it != filhos.end(); ++it) {
        if (it->nome() == depoisDe) {
            // Returns right after inserting, since the insertion invalidates the loop's iterator.
            filhos.insert(it + 1, std::move(novo));
            return;
        }
    }
    filhos.push_back(std::move(novo));
}

// Fills the amounts of the tax groups of one item and returns their values.
void calculaImpostos(NoXml& imposto, Valores& v, const QString& item)
{
    if (NoXml* icms = imposto.filho(QStringLiteral("ICMS"))) {
        // The first child of ICMS is the group of the item's tax situation, where the rate and
        // amount live.
        NoXml& g = icms->filhos().front();
        if (g.filho(QStringLiteral("pICMS"))) {
            const qint64 taxa = Decimal::le(g.textoDe(QStringLiteral("pICMS")), 2, 2).value_or(0);
            // The percentage read with two decimals equals the fraction at four: vItem 10.00
            // (1000) at pICMS 18.00 (1800) gives 1800000 / 10^4 = 180, that is 1.80. vAliq of
            // ISSQN is handled in the same way.
            v.vICMS = exige(Decimal::multiplica(v.vItem, 2, taxa, 4, 2), item);
            g.acrescenta(NoXml(QStringLiteral("vICMS"), reais(v.vICMS)));
        }
    } else if (NoXml* issqn = imposto.filho(QStringLiteral("ISSQN"))) {
        v.issqn = true;
        // The ISSQN base is the item value less its deduction; a deduction above the value is
        // refused just below.
        v.vBCISSQN = v.vItem - dinheiro(*issqn, "vDeducISSQN");
        if (v.vBCISSQN < 0)
            rejeita(QStringLiteral("vDeducISSQN maior que o valor do item em ") + item);
        const qint64 taxa = Decimal::le(issqn->textoDe(QStringLiteral("vAliq")), 2, 2).value_or(0);
        v.vISSQN = exige(Decimal::multiplica(v.vBCISSQN, 2, taxa, 4, 2), item);
        // vBC goes after vDeducISSQN and vISSQN after vAliq, or at the end of the group when that
        // field is absent.
        insereApos(*issqn, QStringLiteral("vDeducISSQN"),
                   NoXml(QStringLiteral("vBC"), reais(v.vBCISSQN)));
        insereApos(*issqn, QStringLiteral("vAliq"),
                   NoXml(QStringLiteral("vISSQN"), reais(v.vISSQN)));
    }
    // PISST and COFINSST use the same rate and value field names as PIS and COFINS; each total
    // goes to its own field of Valores.
    const struct {
        const char* grupo;
        const char* aliquota;
        const char* valor;
        qint64* destino;
    } contribuicoes[] = {{"PIS", "pPIS", "vPIS", &v.vPIS},
                         {"PISST", "pPIS", "vPIS", &v.vPISST},
                         {"COFINS", "pCOFINS", "vCOFINS", &v.vCOFINS},
                         {"COFINSST", "pCOFINS", "vCOFINS", &v.vCOFINSST}};
    for (const auto& c : contribuicoes) {
        NoXml* externo = imposto.filho(QString::fromLatin1(c.grupo));
        if (!externo)
            continue;
        // PISST and COFINSST hold their fields directly; PIS and COFINS inside one group.
        const bool direto = QByteArray(c.grupo).endsWith("ST");
        NoXml& g = direto ? *externo : externo->filhos().front();
        const qint64 valor = contribuicao(g, QString::fromLatin1(c.aliquota), item);
        // Only groups with a base or a quantity get a value field and a nonzero total.
        if (valor >= 0) {
            *c.destino = valor;
            g.acrescenta(NoXml(QString::fromLatin1(c.valor), reais(valor)));
        }
    }
}

// The product group as the device returns it: vProd after vUnCom, then vItem, vRatDesc and
// vRatAcr after the application's value fields.
void completaProduto(NoXml& prod, const Valores& v)
{
    // The children are rebuilt in a new vector because fields go in at several points; each
    // original child is moved out, and the list is replaced only at the end.
    std::vector<NoXml> novos;
    bool valoresPostos = false;
    const auto poeValores = [&] {
        novos.emplace_back(QStringLiteral("vItem"), reais(v.vItem));
        novos.emplace_back(QStringLiteral("vRatDesc"), reais(v.vRatDesc));
        novos.emplace_back(QStringLiteral("vRatAcr"), reais(v.vRatAcr));
        valoresPostos = true;
    };
    for (NoXml& f : prod.filhos()) {
        // vItem, vRatDesc and vRatAcr go before obsFiscoDet when the item has it, otherwise at the
        // end; valoresPostos keeps them from being added twice.
        if (f.nome() == QStringLiteral("obsFiscoDet") && !valoresPostos)
            poeValores();
        const bool ehVUnCom = f.nome() == QStringLiteral("vUnCom");
        novos.push_back(std::move(f));
        if (ehVUnCom)
            novos.emplace_back(QStringLiteral("vProd"), reais(v.vProd));
    }
    if (!valoresPostos)
        poeValores();
    prod.filhos() = std::move(novos);
}

// Apportions a subtotal discount or surcharge over the items in proportion to their value;
// the last item takes what rounding leaves.
void rateia(std::vector<Valores>& itens, qint64 total, bool desconto, bool incluiIssqn,
            const std::vector<bool>& ehIssqn)
{
    // A zero total apportions nothing, leaving vRatDesc or vRatAcr at 0.
    if (total == 0)
        return;
    qint64 soma = 0;
    int ultimo = -1;
    for (std::size_t i = 0; i < itens.size(); ++i) {
        // ISSQN items take part only when indRatISSQN is "S".
        if (incluiIssqn || !ehIssqn[i]) {
            soma = mais(soma, itens[i].base(QStringLiteral("rateio")), QStringLiteral("rateio"));
            ultimo = int(i);
        }
    }
    // Refused when no item may take part or when their values add up to zero or less.
    if (ultimo < 0 || soma <= 0)
        rejeita(QStringLiteral("desconto ou acréscimo sobre o subtotal sem itens para rateio"));
    qint64 distribuido = 0;
    for (int i = 0; i <= ultimo; ++i) {
        if (!incluiIssqn && ehIssqn[std::size_t(i)])
            continue;
        Valores& v = itens[std::size_t(i)];
        // Each item gets total * base / soma, rounded half up, and the last one takes the
        // remainder: 1.00 over three items worth 1.00 each gives 0.33, 0.33 and 0.34.
        const qint64 parte =
            i == ultimo ? total - distribuido
                        : exige(Decimal::proporcao(total, v.base(QStringLiteral("rateio")), soma),
                                QStringLiteral("rateio"));
        distribuido += parte;
        (desconto ? v.vRatDesc : v.vRatAcr) = parte;
    }
}

QString data(const QDateTime& momento)
{
    return momento.toString(QStringLiteral("yyyyMMdd"));
}

QString hora(const QDateTime& momento)
{
    return momento.toString(QStringLiteral("HHmmss"));
}

// ide as the device writes it: its own fields around what the application sent.
NoXml identificacao(const NoXml& enviado, const ContextoEmissao& contexto, const QString& chave,
                    const QString& qrcode, bool comAmbiente)
{
    NoXml ide(QStringLiteral("ide"));
    // cUF, nserieSAT, nCFe, cNF and cDV are read from the 44-digit key at fixed positions, so they
    // always agree with it.
    ide.acrescenta(NoXml(QStringLiteral("cUF"), chave.left(2)));
    ide.acrescenta(NoXml(QStringLiteral("cNF"), chave.mid(37, 6)));
    ide.acrescenta(NoXml(QStringLiteral("mod"), QStringLiteral("59")));
    ide.acrescenta(NoXml(QStringLiteral("nserieSAT"), chave.mid(22, 9)));
    ide.acrescenta(NoXml(QStringLiteral("nCFe"), chave.mid(31, 6)));
    ide.acrescenta(NoXml(QStringLiteral("dEmi"), data(contexto.momento)));
    ide.acrescenta(NoXml(QStringLiteral("hEmi"), hora(contexto.momento)));
    ide.acrescenta(NoXml(QStringLiteral("cDV"), chave.right(1)));
    // tpAmb is written only for sales; cancelamento passes false.
    if (comAmbiente)
        ide.acrescenta(
            NoXml(QStringLiteral("tpAmb"), QString::number(contexto.configuracao.ambiente)));
    ide.acrescenta(NoXml(QStringLiteral("CNPJ"), enviado.textoDe(QStringLiteral("CNPJ"))));
    ide.acrescenta(NoXml(QStringLiteral("signAC"), enviado.textoDe(QStringLiteral("signAC"))));
    ide.acrescenta(NoXml(QStringLiteral("assinaturaQRCODE"), qrcode));
    ide.acrescenta(
        NoXml(QStringLiteral("numeroCaixa"), enviado.textoDe(QStringLiteral("numeroCaixa"))));
    return ide;
}

QString chaveDe(const ContextoEmissao& contexto)
{
    // The key combines the configured UF, CNPJ and series with the moment's date and the context's
    // nCFe and cNF.
    return ChaveAcesso::monta(contexto.configuracao.uf, contexto.momento.date(),
                              contexto.configuracao.cnpjContribuinte,
                              contexto.configuracao.numeroSerie, contexto.nCFe, contexto.cNF);
}

void comprador(const NoXml* dest, Emitido& emitido)
{
    if (!dest)
        return;
    // CPF is checked after CNPJ, so it wins when both are present.
    for (const char* tag : {"CNPJ", "CPF"}) {
        const QString valor = dest->textoDe(QString::fromLatin1(tag));
        if (!valor.isEmpty()) {
            emitido.destTag = QString::fromLatin1(tag);
            emitido.destDocumento = valor;
        }
    }
}

NoXml totais(const std::vector<Valores>& itens, bool issqn, const char* nomeGrupo)
{
    Valores soma;
    const QString grupoTotal = QString::fromLatin1(nomeGrupo);
    for (const Valores& v : itens) {
        // Each group adds up only the items of its own kind: ISSQN items in ISSQNtot, the others
        // in ICMSTot.
        if (v.issqn != issqn)
            continue;
        for (qint64 Valores::*parcela :
             {&Valores::vProd, &Valores::vDesc, &Valores::vOutro, &Valores::vICMS, &Valores::vPIS,
              &Valores::vCOFINS, &Valores::vPISST, &Valores::vCOFINSST, &Valores::vBCISSQN,
              &Valores::vISSQN})
            soma.*parcela = mais(soma.*parcela, v.*parcela, grupoTotal);
    }
    NoXml grupo(QString::fromLatin1(nomeGrupo));
    const auto campo = [&grupo](const char* nome, qint64 valor) {
        grupo.acrescenta(NoXml(QString::fromLatin1(nome), reais(valor)));
    };
    if (issqn) {
        campo("vBC", soma.vBCISSQN);
        campo("vISS", soma.vISSQN);
    } else {
        campo("vICMS", soma.vICMS);
        campo("vProd", soma.vProd);
        campo("vDesc", soma.vDesc);
    }
    campo("vPIS", soma.vPIS);
    campo("vCOFINS", soma.vCOFINS);
    campo("vPISST", soma.vPISST);
    campo("vCOFINSST", soma.vCOFINSST);
    if (!issqn)
        campo("vOutro", soma.vOutro);
    return grupo;
}

} // namespace

namespace Emissao
{

Emitido venda(const NoXml& cfe, const ContextoEmissao& contexto)
{
    // The sale has passed the layout check, so infCFe, emit, det with prod and imposto, total and
    // pgto are dereferenced without tests.
    const NoXml& entrada = *cfe.filho(QStringLiteral("infCFe"));
    const NoXml& emitEnviado = *entrada.filho(QStringLiteral("emit"));
    const bool rateiaIssqn =
        emitEnviado.textoDe(QStringLiteral("indRatISSQN")) == QStringLiteral("S");
    const QString chave = chaveDe(contexto);
    Emitido emitido;
    emitido.chave = chave;
    emitido.timeStamp = data(contexto.momento) + hora(contexto.momento);
    emitido.assinaturaQRCODE = Autorizacao::assinaturaQRCODE();

    std::vector<NoXml> itens;
    std::vector<Valores> valores;
    std::vector<bool> ehIssqn;
    bool simples = false;
    for (const NoXml* det : entrada.filhosChamados(QStringLiteral("det"))) {
        const NoXml& prod = *det->filho(QStringLiteral("prod"));
        const QString item = QStringLiteral("det[%1]").arg(det->atributo(QStringLiteral("nItem")));
        Valores v;
        // qCom and vUnCom are likewise taken as readable.
        const qint64 qCom = *Decimal::le(prod.textoDe(QStringLiteral("qCom")), 4, 4);
        const qint64 vUnCom = *Decimal::le(prod.textoDe(QStringLiteral("vUnCom")), 3, 3);
        // indRegra "T" truncates vProd: 1.5 (15000) times 0.333 (333) is 4995000, divided by 10^5
        // gives 49 remainder 95000, so 0.49 truncated or 0.50 rounded.
        const bool truncar = prod.textoDe(QStringLiteral("indRegra")) == QStringLiteral("T");
        v.vProd = exige(Decimal::multiplica(qCom, 4, vUnCom, 3, 2, truncar), item);
        v.vDesc = dinheiro(prod, "vDesc");
        v.vOutro = dinheiro(prod, "vOutro");
        // A discount above the product value plus its other charges is refused.
        if (v.base(item) < 0)
            rejeita(QStringLiteral("desconto maior que o valor do produto em ") + item);
        const NoXml& imposto = *det->filho(QStringLiteral("imposto"));
        ehIssqn.push_back(imposto.filho(QStringLiteral("ISSQN")) != nullptr);
        if (const NoXml* icms = imposto.filho(QStringLiteral("ICMS")))
            simples = simples || icms->filhos().front().nome().startsWith(QStringLiteral("ICMSSN"));
        // A copy of det is kept so that it can be completed while the input stays untouched.
        itens.push_back(*det);
        valores.push_back(v);
    }

    const NoXml& totalEnviado = *entrada.filho(QStringLiteral("total"));
    const NoXml* descAcr = totalEnviado.filho(QStringLiteral("DescAcrEntr"));
    const qint64 vDescSubtot = descAcr ? dinheiro(*descAcr, "vDescSubtot") : 0;
    const qint64 vAcresSubtot = descAcr ? dinheiro(*descAcr, "vAcresSubtot") : 0;
    rateia(valores, vDescSubtot, true, rateiaIssqn, ehIssqn);
    rateia(valores, vAcresSubtot, false, rateiaIssqn, ehIssqn);

    qint64 vCFe = 0;
    for (std::size_t i = 0; i < itens.size(); ++i) {
        Valores& v = valores[i];
        // Here the item is labelled by its position, not by its nItem attribute as in the first
        // loop.
        const QString item = QStringLiteral("det[%1]").arg(i + 1);
        // vItem = vProd - vDesc + vOutro - vRatDesc + vRatAcr.
        v.vItem = mais(v.base(item) - v.vRatDesc, v.vRatAcr, item);
        if (v.vItem < 0)
            rejeita(QStringLiteral("valor negativo em ") + item);
        vCFe = mais(vCFe, v.vItem, QStringLiteral("vCFe"));
        // The taxes come after vItem because the ICMS amount and the ISSQN base are derived from
        // it.
        calculaImpostos(*itens[i].filho(QStringLiteral("imposto")), v, item);
        completaProduto(*itens[i].filho(QStringLiteral("prod")), v);
    }
    if (vCFe <= 0)
        rejeita(QStringLiteral("valor total do CF-e deve ser maior que zero"));

    NoXml pgto(QStringLiteral("pgto"));
    qint64 pago = 0;
    for (const NoXml* mp :
         entrada.filho(QStringLiteral("pgto"))->filhosChamados(QStringLiteral("MP"))) {
        pago = mais(pago, dinheiro(*mp, "vMP"), QStringLiteral("pgto"));
        pgto.acrescenta(*mp);
    }
    if (pago < vCFe)
        rejeita(QStringLiteral("pagamentos (%1) menores que o total do CF-e (%2)")
                    .arg(reais(pago), reais(vCFe)));
    // Change is what was paid above the total: with vCFe 47.50 and 50.00 paid, vTroco is 2.50.
    pgto.acrescenta(NoXml(QStringLiteral("vTroco"), reais(pago - vCFe)));

    NoXml total(QStringLiteral("total"));
    // A total group is written only for the kinds of item the sale contains.
    const bool temIcms = std::find(ehIssqn.begin(), ehIssqn.end(), false) != ehIssqn.end();
    const bool temIssqn = std::find(ehIssqn.begin(), ehIssqn.end(), true) != ehIssqn.end();
    if (temIcms)
        total.acrescenta(totais(valores, false, "ICMSTot"));
    if (temIssqn)
        total.acrescenta(totais(valores, true, "ISSQNtot"));
    total.acrescenta(NoXml(QStringLiteral("vCFe"), reais(vCFe)));
    // The subtotal discount and surcharge group is returned as it was sent.
    if (descAcr)
        total.acrescenta(*descAcr);
    if (const NoXml* lei = totalEnviado.filho(QStringLiteral("vCFeLei12741")))
        total.acrescenta(*lei);
    emitido.vCFe = reais(vCFe);

    NoXml infCFe(QStringLiteral("infCFe"));
    infCFe.defineAtributo(QStringLiteral("Id"), QStringLiteral("CFe") + chave);
    infCFe.defineAtributo(QStringLiteral("versao"), contexto.configuracao.versaoLayout);
    infCFe.defineAtributo(QStringLiteral("versaoDadosEnt"),
                          entrada.atributo(QStringLiteral("versaoDadosEnt")));
    infCFe.defineAtributo(QStringLiteral("versaoSB"), QStringLiteral("010000"));
    infCFe.acrescenta(identificacao(*entrada.filho(QStringLiteral("ide")), contexto, chave,
                                    emitido.assinaturaQRCODE, true));
    infCFe.acrescenta(Autorizacao::emitente(contexto.configuracao, &emitEnviado,
                                            simples ? QStringLiteral("1") : QStringLiteral("3")));
    const NoXml* dest = entrada.filho(QStringLiteral("dest"));
    // A sale without dest still gets an empty dest group.
    infCFe.acrescenta(dest ? *dest : NoXml(QStringLiteral("dest")));
    comprador(dest, emitido);
    if (const NoXml* entrega = entrada.filho(QStringLiteral("entrega")))
        infCFe.acrescenta(*entrega);
    for (NoXml& det : itens)
        infCFe.acrescenta(std::move(det));
    infCFe.acrescenta(std::move(total));
    infCFe.acrescenta(std::move(pgto));
    if (const NoXml* infAdic = entrada.filho(QStringLiteral("infAdic")))
        infCFe.acrescenta(*infAdic);

    // The signature covers the finished infCFe, so it must be taken after every field is in place
    // and before infCFe is moved into the root.
    NoXml assinatura = Autorizacao::assinatura(infCFe);
    NoXml raiz(QStringLiteral("CFe"));
    raiz.acrescenta(std::move(infCFe));
    raiz.acrescenta(std::move(assinatura));
    emitido.xml = Autorizacao::documento(raiz, contexto.configuracao.semDeclaracaoXml);
    return emitido;
}

Emitido cancelamento(const NoXml& cfeCanc, const UltimaVenda& venda,
                     const ContextoEmissao& contexto)
{
    const NoXml& entrada = *cfeCanc.filho(QStringLiteral("infCFe"));
    const QString chave = chaveDe(contexto);
    Emitido emitido;
    emitido.chave = chave;
    emitido.timeStamp = data(contexto.momento) + hora(contexto.momento);
    emitido.assinaturaQRCODE = Autorizacao::assinaturaQRCODE();
    emitido.vCFe = venda.vCFe;
    emitido.destTag = venda.destTag;
    emitido.destDocumento = venda.destDocumento;

    NoXml infCFe(QStringLiteral("infCFe"));
    infCFe.defineAtributo(QStringLiteral("Id"), QStringLiteral("CFe") + chave);
    infCFe.defineAtributo(QStringLiteral("chCanc"), QStringLiteral("CFe") + venda.chave);
    infCFe.defineAtributo(QStringLiteral("versao"), contexto.configuracao.versaoLayout);
    // dEmi and hEmi are the cancelled sale's; ide below carries the moment of the cancellation
    // itself.
    infCFe.acrescenta(NoXml(QStringLiteral("dEmi"), data(venda.emissao)));
    infCFe.acrescenta(NoXml(QStringLiteral("hEmi"), hora(venda.emissao)));
    infCFe.acrescenta(identificacao(*entrada.filho(QStringLiteral("ide")), contexto, chave,
                                    emitido.assinaturaQRCODE, false));
    // The emitter group is built without the sent emit, and takes its IE from the kept sale.
    NoXml grupoEmit = Autorizacao::emitente(contexto.configuracao, nullptr, QString());
    grupoEmit.acrescenta(NoXml(QStringLiteral("IE"), venda.ie));
    infCFe.acrescenta(std::move(grupoEmit));
    NoXml& dest = infCFe.acrescenta(NoXml(QStringLiteral("dest")));
    if (!venda.destTag.isEmpty())
        dest.acrescenta(NoXml(venda.destTag, venda.destDocumento));
    NoXml& total = infCFe.acrescenta(NoXml(QStringLiteral("total")));
    total.acrescenta(NoXml(QStringLiteral("vCFe"), venda.vCFe));
    // infAdic is copied only when it has children.
    if (const NoXml* infAdic = entrada.filho(QStringLiteral("infAdic"))) {
        if (!infAdic->filhos().empty())
            infCFe.acrescenta(*infAdic);
    }

    NoXml assinatura = Autorizacao::assinatura(infCFe);
    NoXml raiz(QStringLiteral("CFeCanc"));
    raiz.acrescenta(std::move(infCFe));
    raiz.acrescenta(std::move(assinatura));
    emitido.xml = Autorizacao::documento(raiz, contexto.configuracao.semDeclaracaoXml);
    return emitido;
}

} // namespace Emissao
