#pragma once

#include "common/MetricasDoMonitor.h"

#include <QString>
#include <chrono>
#include <exception>
#include <string>

// One call into a device's library as the process's figures (TMetricasDoMonitor) count it: in
// progress from construction until respondeu or falhou says how it ended.
class TMedicaoDaChamada final
{
public:
    TMedicaoDaChamada(const QString& aAparelho, const QString& aFuncao);
    // A call that neither answered nor failed by then (left by an exception that falhou did not
    // see) counts as Erro.
    ~TMedicaoDaChamada();
    TMedicaoDaChamada(const TMedicaoDaChamada&) = delete;
    TMedicaoDaChamada& operator=(const TMedicaoDaChamada&) = delete;

    // The library's answer as it came, "sessao|codigo|...".
    void respondeu(const std::string& aResposta);
    void falhou(const std::exception_ptr& aFalha);

    // How an answer or a failure counts.
    static TDesfechoDaChamada desfechoDaResposta(const std::string& aResposta);
    static TDesfechoDaChamada desfechoDaFalha(const std::exception_ptr& aFalha);

private:
    void conclui(TDesfechoDaChamada aDesfecho);

    QString m_aparelho;
    QString m_funcao;
    std::chrono::steady_clock::time_point m_inicio;
    bool m_concluida = false;
};
