#pragma once

#include "sat/driver/SatDriver.h"
#include "support/Ambiente.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The scripted library of BibliotecaRoteiro.cpp, opened a second time by the test so that its
// queue and its record of calls survive the driver releasing it.
class Roteiro final
{
public:
    explicit Roteiro(const QString& caminho);
    ~Roteiro();
    Roteiro(const Roteiro&) = delete;
    Roteiro& operator=(const Roteiro&) = delete;

    void reinicia() const;
    void enfileira(const QByteArray& resposta) const;
    // Each call as "Funcao|sessao|argumentos...", in order.
    QList<QByteArray> chamadas() const;
    // The arguments of the call numbered from 0, session first.
    QList<QByteArray> argumentos(int chamada) const;

private:
    void* m_handle = nullptr;
    void (*m_reinicia)() = nullptr;
    void (*m_enfileira)(const char*) = nullptr;
    int (*m_total)() = nullptr;
    const char* (*m_chamada)(int) = nullptr;
};

QString bibliotecaRoteiro();
QString bibliotecaSemBloquear();
QString bibliotecaSemUltimaSessao();
// One line (from 0) of a file of real answers under samples/respostas.
QByteArray respostaReal(const QString& arquivo, int linha);

// The driver configured as a set-up leaves it, for the library given, with its log, documents and
// base folder under the base folder in use.
void preparaComoSetUp(TSatDriver& driver, const QString& nomeDll);

// The texts of a driver log's lines, without their time stamps.
QStringList textosDoLog(const QString& arquivo);

// A driver prepared as a set-up leaves it, bound to the scripted library, with its base folder,
// log and saved documents in a temporary folder and the clock stopped at 15/03/2024 10:20:30.456.
class DriverComRoteiro : public ::testing::Test
{
protected:
    DriverComRoteiro();
    ~DriverComRoteiro() override;

    QString arquivoDoLog() const;
    QStringList textosDoLog() const;
    QString pasta(const QString& nome) const;

    static const QDateTime kMomento;

    PastaBaseDeTeste m_base;
    Roteiro m_roteiro{bibliotecaRoteiro()};
    TSatDriver m_driver;
};
