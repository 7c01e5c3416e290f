#pragma once

#include "data/DataModule.h"
#include "data/MudancaNaEspera.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"
#include "support/OutroMonitor.h"

#include <QStringList>
#include <gtest/gtest.h>

// A working folder with its Config.ini, a database of the test's own and a module on it, which
// speaks for the monitor "este". The module is declared last, so it detaches before the database
// is dropped.
class ComBanco : public ::testing::Test
{
public:
    // The change of a waiting row that the attempts rule makes when no device was free.
    static TMudancaNaEspera maisUmaTentativa(const TCupomEmEspera&);

protected:
    DiretorioDeTrabalho diretorio;
    BancoDeTeste banco;
    Tdm modulo{OutroMonitor::identidade(QStringLiteral("este"))};

    // A column of every row of a loaded result, in order.
    static QStringList coluna(TConsulta& consulta, const QString& nome)
    {
        QStringList valores;
        for (consulta.First(); !consulta.Eof(); consulta.Next())
            valores.append(consulta.FieldByName(nome).AsString());
        return valores;
    }
};
