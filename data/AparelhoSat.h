#pragma once

#include <QString>

class TConsulta;

// A registered device's row (TB_APARELHO_SAT), as a device is set up from it.
struct TAparelhoSat {
    qint32 id = 0;
    QString numeroSerie;
    QString chamadaDll; // the library's calling convention
    QString caminhoDll;
    QString versao; // the layout version of the documents it takes
    QString codigoAtivacao;
    QString status;
    qint32 autorizacoes = 0;
};

// The device row at the current row of a result that selects TB_APARELHO_SAT's columns by name.
TAparelhoSat aparelhoSat(const TConsulta& aLinha);
