/*
 * Builds random but repeatable CF-e sale documents from a fixed product list: the same seed gives
 * the same sequence of sales. proxima draws the item count, the products and their quantities, and
 * adds each item's rounded value to the total. It then splits that total over one to three
 * payments, the last of which is money rounded up to the next multiple of 500 cents. Items and
 * payments are spliced as text into a fixed document template that carries the station number.
 */
#include "tools/pdv/GeradorDeVendas.h"

#include <QStringList>
#include <array>

namespace
{

// One catalogue entry. centavos is the price per unit, or per kilogram for KG items.
struct Produto {
    const char16_t* nome;
    const char16_t* unidade;
    qint64 centavos;
};

constexpr std::array<Produto, 16> kProdutos{{
    {u"PÃO FRANCÊS", u"KG", 1499},
    {u"AÇÚCAR CRISTAL 1KG", u"UN", 549},
    {u"CAFÉ TORRADO E MOÍDO 500G", u"UN", 1890},
    {u"FEIJÃO CARIOCA 1KG", u"UN", 899},
    {u"MAÇÃ GALA", u"KG", 1199},
    {u"LEITE LONGA VIDA INTEGRAL", u"UN", 529},
    {u"MANTEIGA COM SAL 200G", u"UN", 1249},
    {u"AÇAÍ COM GUARANÁ 1L", u"UN", 2190},
    {u"SABÃO EM PÓ 1KG", u"UN", 1599},
    {u"LIMÃO TAHITI", u"KG", 699},
    {u"PÊSSEGO EM CALDA 450G", u"UN", 1079},
    {u"ÓLEO DE SOJA 900ML", u"UN", 799},
    {u"FRANGO CONGELADO", u"KG", 1389},
    {u"REQUEIJÃO CREMOSO 200G", u"UN", 899},
    {u"ÁGUA MINERAL S/ GÁS 1,5L", u"UN", 299},
    {u"COCO RALADO 100G", u"UN", 459},
}};

// Payment methods of the CF-e: money, credit card, debit card, store credit, meal voucher.
constexpr std::array<const char*, 5> kMeios{"01", "03", "04", "05", "10"};

// Formats cents as a decimal with two places: 1499 gives 14.99, and 5 gives 0.05.
QString valor(qint64 aCentavos)
{
    return QStringLiteral("%1.%2").arg(aCentavos / 100).arg(aCentavos % 100, 2, 10, QChar(u'0'));
}

QString quantidade(qint64 aMilesimos)
{
    return QStringLiteral("%1.%2000")
        .arg(aMilesimos / 1000)
        .arg(aMilesimos % 1000, 3, 10, QChar(u'0'));
}

// One det element. The unit price and the quantity are written separately, and no item total is
// given.
QString item(int aNumero, const Produto& aProduto, qint64 aMilesimos, qint64 aUnitario)
{
    return QStringLiteral(
               "    <det nItem=\"%1\">\n"
               "      <prod>\n"
               "        <cProd>%2</cProd>\n"
               "        <xProd>%3</xProd>\n"
               "        <CFOP>5102</CFOP>\n"
               "        <uCom>%4</uCom>\n"
               "        <qCom>%5</qCom>\n"
               "        <vUnCom>%6</vUnCom>\n"
               "        <indRegra>A</indRegra>\n"
               "      </prod>\n"
               "      <imposto>\n"
               "        <ICMS><ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS>\n"
               "        <PIS><PISSN><CST>49</CST></PISSN></PIS>\n"
               "        <COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS>\n"
               "      </imposto>\n"
               "    </det>\n")
        .arg(aNumero)
        .arg(7891000000000 + aNumero * 37 + qint64(aProduto.unidade[0]))
        .arg(QString::fromUtf16(aProduto.nome), QString::fromUtf16(aProduto.unidade),
             quantidade(aMilesimos), valor(aUnitario));
}

} // namespace

TGeradorDeVendas::TGeradorDeVendas(quint32 aSemente)
    : m_sorteio(aSemente)
{
}

QString TGeradorDeVendas::proxima(qint32 aCaixa)
{
    // The distributions are built on each call; only the engine carries state from one sale to the
    // next.
    std::uniform_int_distribution<int> quantosItens(1, 50);
    std::uniform_int_distribution<std::size_t> qualProduto(0, kProdutos.size() - 1);
    std::uniform_int_distribution<int> unidades(1, 6);
    std::uniform_int_distribution<int> gramas(150, 2500);

    QString itens;
    qint64 total = 0;
    const int n = quantosItens(m_sorteio);
    for (int i = 1; i <= n; ++i) {
        const Produto& produto = kProdutos[qualProduto(m_sorteio)];
        // Items sold by the kilogram get 150 to 2500 grams, and the others get 1 to 6 whole units;
        // both are kept in thousandths.
        const bool aGranel = QStringView(produto.unidade) == u"KG";
        const qint64 milesimos = aGranel ? gramas(m_sorteio) : unidades(m_sorteio) * 1000;
        // The device rounds each item's value to the cent; so does the payment below.
        total += (milesimos * produto.centavos + 500) / 1000;
        itens += item(i, produto, milesimos, produto.centavos);
    }

    std::uniform_int_distribution<std::size_t> quantosMeios(1, 3);
    std::uniform_int_distribution<std::size_t> qualMeio(0, kMeios.size() - 1);
    const std::size_t meios = quantosMeios(m_sorteio);
    QString pagamentos;
    qint64 restante = total;
    for (std::size_t m = 1; m <= meios; ++m) {
        const bool ultimo = m == meios;
        // The last method is money, handed over in a larger note: there is always change.
        const qint64 parte =
            ultimo ? restante + 500 - restante % 500 : restante / qint64(meios - m + 1);
        pagamentos +=
            QStringLiteral("      <MP><cMP>%1</cMP><vMP>%2</vMP></MP>\n")
                .arg(QLatin1StringView(ultimo ? "01" : kMeios[qualMeio(m_sorteio)]), valor(parte));
        // The last payment may exceed the remainder, so the subtraction stops at zero.
        restante -= std::min(parte, restante);
    }

    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<CFe>\n"
                          "  <infCFe versaoDadosEnt=\"0.07\">\n"
                          "    <ide>\n"
                          "      <CNPJ>16716114000172</CNPJ>\n"
                          "      <signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>\n"
                          "      <numeroCaixa>%1</numeroCaixa>\n"
                          "    </ide>\n"
                          "    <emit>\n"
                          "      <CNPJ>08723218000186</CNPJ>\n"
                          "      <IE>149626224113</IE>\n"
                          "      <IM>123123</IM>\n"
                          "      <cRegTribISSQN>3</cRegTribISSQN>\n"
                          "      <indRatISSQN>N</indRatISSQN>\n"
                          "    </emit>\n"
                          "    <dest/>\n"
                          "%2"
                          "    <total/>\n"
                          "    <pgto>\n"
                          "%3"
                          "    </pgto>\n"
                          "  </infCFe>\n"
                          "</CFe>\n")
        .arg(aCaixa % 1000, 3, 10, QChar(u'0'))
        .arg(itens, pagamentos);
}
