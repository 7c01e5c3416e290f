#pragma once

#include "platform/ProcessoFilho.h"
#include "sat/driver/QuadroHospedeiro.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <string>

// How a device is reached through a host process: the host program, the folder its crash
// reports go to, how long one call may take, and the device's name for the messages.
struct TIsolamento {
    bool ativo = false;
    QString programa;
    QString pastaDeRelatorios;
    std::chrono::milliseconds tempoLimite{std::chrono::seconds(120)};
    QString numeroSerie;

    bool operator==(const TIsolamento&) const = default;
};

// One running vorantis-sat-host and the frames exchanged with it. A host that dies, answers
// nothing within the time limit or breaks the framing is killed at once and the request fails
// with EAparelhoQuebrado naming the device (EAparelhoSemResposta for the time limit); the object
// is then of no more use (quebrado()).
class THospedeiroSat final
{
public:
    // Starts the host; raises ESatErro when it cannot be started.
    explicit THospedeiroSat(const TIsolamento& aIsolamento);

    // Binds the library in the host; returns the functions it exports, one bit each. A library
    // that cannot be bound raises FalhaBibliotecaSat as in process.
    std::uint32_t vincula(const QuadroHospedeiro::Vinculo& aVinculo);
    void libera();
    std::string chama(const QuadroHospedeiro::Chamada& aChamada);

    bool quebrado() const { return m_quebrado; }

private:
    QuadroHospedeiro::Resposta troca(const QuadroHospedeiro::Pedido& aPedido,
                                     const QString& aOperacao);
    [[noreturn]] void falha(const QString& aMotivo);

    TIsolamento m_isolamento;
    TProcessoFilho m_processo;
    bool m_quebrado = false;
};
