#pragma once

#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/EventosFb.h"
#include "tools/pdv/Cupom.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// One point-of-sale station: a connection of its own to the coupon table, opened with the
// "CONEXAO" keys of Config.ini in Windows-1252, the single INSERT that queues a coupon and the
// reads of its row until the server has processed it. Waiting listens for the station's own
// VORANTIS_PROCESSADO_<caixa> when the database posts it, for VORANTIS_PROCESSADO when it posts
// only that, and falls back on reading the row at short intervals otherwise. Used by one thread at
// a time.
class TPontoDeVenda final
{
public:
    // aCaixa: the station whose coupons it waits for (NUMERO_CAIXA).
    explicit TPontoDeVenda(qint32 aCaixa = 0);

    // Connects and registers the interest; raises EVorantis with a one-line message.
    void conecta();

    // Queues the coupon in one statement (it is there whole or not at all); returns its ID.
    qint32 insere(const TPedido& aPedido);

    // Waits until the row is processed ("P") or the time runs out (nothing then).
    std::optional<TResultado> aguarda(qint32 aId, std::chrono::milliseconds aPrazo);

    bool ouveAvisos() const { return m_ouveAvisos; }
    // The event it waits on; empty when it does not listen.
    QByteArray aviso() const { return m_ouveAvisos ? m_aviso : QByteArray(); }

    // Whether the database holds a device in use; nothing when this user may not read the devices.
    std::optional<bool> temAparelhoAtivo();

private:
    std::optional<TResultado> le(qint32 aId);
    void esperaAviso(std::chrono::milliseconds aLimite);

    TConexao m_conexao;
    TConsulta m_insercao;
    TConsulta m_leitura;
    qint32 m_caixa;
    QByteArray m_aviso;
    std::unique_ptr<TEventosFb> m_eventos;
    bool m_ouveAvisos = false;

    std::mutex m_trava;
    std::condition_variable m_chegou;
    quint64 m_avisos = 0;
    quint64 m_avisosVistos = 0;
};
