#pragma once

#include "sat/driver/SatTipos.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

// The groups of a CF-e-SAT document, named after the tags of the layout. Amounts, quantities
// and rates are doubles written with the layout's number of decimals; codes the layout pads
// with zeros ("002", "01", "049") are integers.

// Rounding or truncation of qCom x vUnCom (prod/indRegra: "A" or "T").
enum class TindRegra { irArredondamento, irTruncamento };

// Which ICMS group an item carries; Nenhum for an item taxed by ISSQN instead.
enum class TGrupoICMS { Nenhum, ICMS00, ICMS40, ICMSSN102, ICMSSN900 };

// Which PIS or COFINS group an item carries: PISAliq/COFINSAliq, ...Qtde, ...NT, ...SN, ...Outr.
enum class TGrupoContribuicao { Nenhum, Aliq, Qtde, NT, SN, Outr };

struct TinfCFe {
    double versao = 0;
    double versaoDadosEnt = 0;
    int versaoSB = 0;
    QString ID; // the access key: 44 digits, without "CFe"
};

struct Tide {
    int cUF = 0;
    int cNF = 0;
    int mod = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    QDate dEmi;
    QTime hEmi;
    int cDV = 0;
    int tpAmb = 0;
    QString CNPJ;
    QString signAC;
    QString assinaturaQRCODE;
    int numeroCaixa = 0;
};

struct TenderEmit {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    QString xMun;
    QString CEP;
};

struct Temit {
    QString CNPJ;
    QString xNome;
    QString xFant;
    TenderEmit enderEmit;
    QString IE;
    QString IM;
    TRegTrib cRegTrib = TRegTrib::RTSimplesNacional;
    TRegTribISSQN cRegTribISSQN = TRegTribISSQN::RTISSNenhum;
    TindRatISSQN indRatISSQN = TindRatISSQN::irNao;
};

struct Tdest {
    QString CNPJCPF; // 14 digits are written as CNPJ, any other length as CPF
    QString xNome;
};

struct Tentrega {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    QString xMun;
    QString UF;
};

struct TobsFiscoDet {
    QString xCampoDet;
    QString xTextoDet;
};

struct TProd {
    QString cProd;
    QString cEAN;
    QString xProd;
    QString NCM;
    QString CEST;
    QString CFOP;
    QString uCom;
    double qCom = 0;
    double vUnCom = 0;
    double vProd = 0;
    TindRegra indRegra = TindRegra::irArredondamento;
    double vDesc = 0;
    double vOutro = 0;
    double vItem = 0;
    double vRatDesc = 0;
    double vRatAcr = 0;
    std::vector<TobsFiscoDet> obsFiscoDet;
};

struct TICMS {
    TGrupoICMS grupo = TGrupoICMS::Nenhum;
    int Orig = 0;
    int CST = 0;
    int CSOSN = 0;
    double pICMS = 0;
    double vICMS = 0;
};

struct TISSQN {
    double vDeducISSQN = 0;
    double vBC = 0;
    double vAliq = 0;
    double vISSQN = 0;
    QString cMunFG;
    QString cListServ;
    QString cServTribMun;
    int cNatOp = 0;
    int indIncFisc = 0;
};

// PISOutr and COFINSOutr, like the ST groups, carry either base and rate or quantity and
// amount per unit: a quantity or an amount per unit chooses the second form.
struct TPIS {
    TGrupoContribuicao grupo = TGrupoContribuicao::Nenhum;
    int CST = 0;
    double vBC = 0;
    double pPIS = 0;
    double qBCProd = 0;
    double vAliqProd = 0;
    double vPIS = 0;
};

struct TPISST {
    double vBC = 0;
    double pPIS = 0;
    double qBCProd = 0;
    double vAliqProd = 0;
    double vPIS = 0;
};

struct TCOFINS {
    TGrupoContribuicao grupo = TGrupoContribuicao::Nenhum;
    int CST = 0;
    double vBC = 0;
    double pCOFINS = 0;
    double qBCProd = 0;
    double vAliqProd = 0;
    double vCOFINS = 0;
};

struct TCOFINSST {
    double vBC = 0;
    double pCOFINS = 0;
    double qBCProd = 0;
    double vAliqProd = 0;
    double vCOFINS = 0;
};

struct TImposto {
    double vItem12741 = 0;
    TICMS ICMS;
    std::optional<TISSQN> ISSQN;
    TPIS PIS;
    std::optional<TPISST> PISST;
    TCOFINS COFINS;
    std::optional<TCOFINSST> COFINSST;
};

struct TDet {
    int nItem = 0;
    TProd prod;
    TImposto imposto;
    QString infAdProd;
};

struct TICMSTot {
    double vICMS = 0;
    double vProd = 0;
    double vDesc = 0;
    double vPIS = 0;
    double vCOFINS = 0;
    double vPISST = 0;
    double vCOFINSST = 0;
    double vOutro = 0;
};

struct TISSQNtot {
    double vBC = 0;
    double vISS = 0;
    double vPIS = 0;
    double vCOFINS = 0;
    double vPISST = 0;
    double vCOFINSST = 0;
};

struct TDescAcrEntr {
    double vDescSubtot = 0;
    double vAcresSubtot = 0;
};

struct TTotal {
    TICMSTot ICMSTot;
    double vCFe = 0;
    std::optional<TISSQNtot> ISSQNtot;
    TDescAcrEntr DescAcrEntr;
    double vCFeLei12741 = 0;
};

struct TMP {
    int cMP = 0;
    double vMP = 0;
    int cAdmC = 0; // 0: not informed
};

struct TPagto {
    std::vector<TMP> MP;
    double vTroco = 0;
};

struct TobsFisco {
    QString xCampo;
    QString xTexto;
};

struct TInfAdic {
    QString infCpl;
    std::vector<TobsFisco> obsFisco;
};

// The enveloped signature the device adds; its algorithms are fixed by the standard.
struct TSignature {
    QString URI;
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;

    bool completa() const
    {
        return !DigestValue.isEmpty() && !SignatureValue.isEmpty() && !X509Certificate.isEmpty();
    }
};
