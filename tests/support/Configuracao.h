#pragma once

#include <QString>

class DiretorioDeTrabalho;

// The settings a set-up reads from section CONFIGURACAO of the working directory's Config.ini;
// the defaults match the establishment, software house and signature that the emulated devices
// are activated and associated with.
struct ConfiguracaoDeTeste {
    QString cnpjSw = QStringLiteral("16716114000172");
    QString cnpjEstabelecimento = QStringLiteral("08723218000186");
    QString ieEstabelecimento = QStringLiteral("149626224113");
    // A null text leaves the key out.
    QString regimeTributario = QStringLiteral("0");
    QString assinatura = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");

    // Writes the keys; empty texts are written as empty values.
    void grava() const;
};

// Writes one key of section CONFIGURACAO.
void configura(const QString& aChave, const QString& aValor);

// Takes a key out of the working directory's settings file, leaving the others.
void removeConfiguracao(const DiretorioDeTrabalho& aDiretorio, const QString& aChave);
