#pragma once

#include "sat/driver/SatTipos.h"

#include <QString>

// What the driver and the sale model are configured with; every set-up clears and fills it.
struct TSatConfig {
    static constexpr int kPaginaUtf8 = 65001;

    QString ide_CNPJ;
    int ide_numeroCaixa = 0;
    QString emit_CNPJ;
    QString emit_IE;
    QString emit_IM;
    TRegTrib emit_cRegTrib = TRegTrib::RTSimplesNacional;
    TRegTribISSQN emit_cRegTribISSQN = TRegTribISSQN::RTISSNenhum;
    TindRatISSQN emit_indRatISSQN = TindRatISSQN::irNao;
    // Code page of the device's answers: 65001 is UTF-8; anything else is the system's 8-bit
    // code page (Windows-1252).
    int PaginaDeCodigo = 0;
    // Layout version of the documents sent; not positive: ask the device at initialisation.
    double infCFe_versaoDadosEnt = 0.0;

    bool EhUTF8() const { return PaginaDeCodigo == kPaginaUtf8; }
    // True selects code page 65001; false leaves any other code page as it was.
    void setEhUTF8(bool utf8);

    void Clear();
};

// Where and how the driver keeps copies of the documents it sends and receives.
struct TSatConfigArquivos {
    bool SalvarCFe = false;
    bool SalvarCFeCanc = false;
    bool SalvarEnvio = false;
    bool SepararPorMes = false;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;
    bool SepararPorDia = false;
    bool SepararPorAno = false;
    // Trailing separators do not matter. An empty folder means the base folder's "VENDA",
    // "CANCELADO" or "ENVIADO".
    QString PastaCFeVenda;
    QString PastaCFeCancelamento;
    QString PastaEnvio;
    QString PrefixoArqCFe = QStringLiteral("AD");
    QString PrefixoArqCFeCanc = QStringLiteral("ADC");

    void Clear();
};
