#pragma once

#include "sat/driver/SatTipos.h"
#include "support/Ambiente.h"

#include <QByteArray>
#include <QString>

class TCFe;

// The real documents of tests/samples and what the tests build from them.
namespace AmostrasCFe
{

// The bytes of a sample file; throws when it cannot be read.
using ::amostra;

// cfe-teste.xml with its one item repeated to this many, numbered 1 to n.
QByteArray vendaComItens(int itens);

// Leaves the model as the SAT module's set-up does: cleared, then initialised from a driver
// configuration with the software house's CNPJ, the signature, register 1, the establishment
// and its regime and layout 0.07, and indentation of 3.
void inicializaComoNaConfiguracao(TCFe& cfe, TRegTrib regime = TRegTrib::RTSimplesNacional);

inline const QString kCnpjSoftwareHouse = QStringLiteral("11222333000181");
inline const QString kAssinaturaDaConfiguracao = QStringLiteral("ASSINATURA DA CONFIGURACAO");
inline const QString kCnpjEstabelecimento = QStringLiteral("44555666000199");
inline const QString kIeEstabelecimento = QStringLiteral("111222333444");
inline constexpr double kVersaoDoAparelho = 0.07;

} // namespace AmostrasCFe
