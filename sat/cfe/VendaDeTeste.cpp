/*
 * Builds the fixed test sale for the end-to-end test into a TCFe. preenche() clears every part of
 * the document below the header, fills the buyer, the delivery address and one item with its
 * price, then hands the item to preencheTributosDoRegime() for the tax groups of the given regime.
 * It derives the approximate tax from the item total, copies it into the document total and adds
 * one cash payment and the complementary information text.
 */
#include "sat/cfe/VendaDeTeste.h"

#include "sat/cfe/CFe.h"
#include "sat/cfe/NumeroCFe.h"

using namespace Qt::StringLiterals;

namespace VendaDeTeste
{

namespace
{

// The 12 % rate applies to the item total for vItem12741.
constexpr double kAliquotaAproximadaDeTributos = 0.12;
// Tax values are rounded to four decimals before being stored.
constexpr int kCasasDosValores = 4;

// The normal regime gets ICMS00 at 12 % and PIS and COFINS with the item total as base; any other
// regime gets ICMSSN102 with CSOSN 102 and CST 49 for PIS and COFINS.
void preencheTributosDoRegime(TImposto& imposto, double baseDeCalculo, TRegTrib aRegime)
{
    imposto.ICMS.Orig = 0;
    if (aRegime == TRegTrib::RTRegimeNormal) {
        imposto.ICMS.grupo = TGrupoICMS::ICMS00;
        imposto.ICMS.CST = 0;
        imposto.ICMS.pICMS = 12.00;
        imposto.PIS.grupo = TGrupoContribuicao::Aliq;
        imposto.PIS.CST = 1;
        imposto.PIS.vBC = baseDeCalculo;
        imposto.PIS.pPIS = 0.0600;
        imposto.COFINS.grupo = TGrupoContribuicao::Aliq;
        imposto.COFINS.CST = 1;
        imposto.COFINS.vBC = baseDeCalculo;
        imposto.COFINS.pCOFINS = 0.0400;
    } else {
        imposto.ICMS.grupo = TGrupoICMS::ICMSSN102;
        imposto.ICMS.CSOSN = 102;
        imposto.PIS.grupo = TGrupoContribuicao::SN;
        imposto.PIS.CST = 49;
        imposto.COFINS.grupo = TGrupoContribuicao::SN;
        imposto.COFINS.CST = 49;
    }
}

} // namespace

void preenche(TCFe& aCFe, TRegTrib aRegime)
{
    // Each part after the header is reset first, so nothing from an earlier document stays;
    // infCFe, ide and emit are left untouched.
    aCFe.dest = {};
    aCFe.entrega = {};
    aCFe.Det.clear();
    aCFe.Total = {};
    aCFe.Pagto = {};
    aCFe.InfAdic = {};
    aCFe.Signature = {};

    aCFe.ide.numeroCaixa = 1;
    aCFe.dest.CNPJCPF = u"05481336000137"_s;
    aCFe.dest.xNome = u"CONTADOR - CUPOM DE TESTE, NÃO ESCRITURAR"_s;
    aCFe.entrega.xLgr = u"logradouro"_s;
    aCFe.entrega.nro = u"112233"_s;
    aCFe.entrega.xCpl = u"complemento"_s;
    aCFe.entrega.xBairro = u"bairro"_s;
    aCFe.entrega.xMun = u"municipio"_s;
    aCFe.entrega.UF = u"RJ"_s;

    double totalDeTributos = 0;
    TDet& item = aCFe.NovoItem();
    // "%3.3d" pads to at least three digits, so an nItem of 1 gives "001" and the code TESTE001.
    const QString numero = QString::asprintf("%3.3d", item.nItem);
    item.prod.cProd = u"TESTE"_s + numero;
    item.prod.cEAN = u"6291041500213"_s;
    item.prod.xProd = u"CONTADOR ESSE É UM CUPOM DE TESTE "_s + numero;
    item.prod.NCM = u"99"_s;
    item.prod.CFOP = u"5001"_s;
    item.prod.uCom = u"UN"_s;
    item.prod.qCom = 1.0;
    item.prod.vUnCom = 654.32;
    item.prod.indRegra = TindRegra::irArredondamento;
    item.prod.vDesc = 0;
    item.prod.vOutro = 0;
    item.infAdProd = u"Informacoes adicionais - ISSO É UM CUPOM DE TESTE, NÃO ESCRITURAR"_s;

    // 1.0 × 654.32 gives 654.32, the base for both PIS and COFINS and for the approximate tax.
    const double totalDoItem = item.prod.qCom * item.prod.vUnCom;
    preencheTributosDoRegime(item.imposto, totalDoItem, aRegime);
    // 654.32 × 0.12 is 78.5184, kept at four decimals.
    item.imposto.vItem12741 =
        NumeroCFe::arredonda(totalDoItem * kAliquotaAproximadaDeTributos, kCasasDosValores);
    totalDeTributos += item.imposto.vItem12741;

    aCFe.Total.DescAcrEntr.vDescSubtot = 0;
    // With one item the document total equals that item's 78.5184.
    aCFe.Total.vCFeLei12741 = NumeroCFe::arredonda(totalDeTributos, kCasasDosValores);

    TMP dinheiro;
    dinheiro.cMP = 1;
    // A single payment with cMP 1 for 2000.00, more than the 654.32 of the item.
    dinheiro.vMP = 2000.00;
    aCFe.Pagto.MP.push_back(dinheiro);

    aCFe.InfAdic.infCpl = u"CONTADOR ISSO É UM CUPOM DE TESTE, NÃO ESCRITURAR"_s;
}

} // namespace VendaDeTeste
