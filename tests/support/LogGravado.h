#pragma once

#include "monitor/LogMonitor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

// A log that keeps what the passes did to it: every line written, with whether the log was
// emptied just before it, and the lines a window would show now. A text with line breaks is
// several lines, as in the window.
class LogGravado final : public ILogMonitor
{
public:
    struct Linha {
        QString texto;
        bool esvaziou = false;
        bool operator==(const Linha&) const = default;
    };

    void doAdicionaLog(const QString& aTexto) override;
    void doLimpaLog() override;
    void doLimpaEAdicionaLog(const QString& aTexto) override;

    // Every line written, in order, as the headless service prints them.
    QStringList linhas() const;
    // The lines with the emptying before each.
    QList<Linha> registro() const;
    // What the window's log holds now: the lines written since it was last emptied.
    QStringList visiveis() const;
    // How many times the log was emptied without a line.
    int esvaziamentos() const;
    void zera();

    // Runs on the writer's thread right after a text is written: where a test breaks something
    // in the middle of a pass.
    void aoEscrever(std::function<void(const QString& aTexto)> aAcao);

private:
    void escreve(const QString& aTexto, bool aEsvazia);

    mutable std::mutex m_mutex;
    QList<Linha> m_registro;
    QStringList m_visiveis;
    int m_esvaziamentos = 0;
    std::function<void(const QString&)> m_aoEscrever;
};

void PrintTo(const LogGravado::Linha& aLinha, std::ostream* aSaida);
