#pragma once

#include "http/ConfiguracaoHttp.h"

#include <QThread>
#include <memory>

class TEstadoDoMonitor;
class TServidorHttp;

// The HTTP front of a program that monitors: the API on a thread of its own, so that neither the
// window nor the service's cycle ever waits for a statement of a request. Stops its thread when
// it goes.
class TFrenteHttp final
{
public:
    // Nothing when the settings give no [HTTP] ENDERECO. Raises EVorantis when the address is
    // wrong or cannot be bound.
    static std::unique_ptr<TFrenteHttp> daConfiguracao(const TEstadoDoMonitor& aEstado);

    TFrenteHttp(const TEnderecoHttp& aEndereco, const QString& aArquivoDeTokens,
                const TEstadoDoMonitor& aEstado);
    ~TFrenteHttp();
    TFrenteHttp(const TFrenteHttp&) = delete;
    TFrenteHttp& operator=(const TFrenteHttp&) = delete;

    // Where it listens, with the port the system gave when the settings said 0.
    const TEnderecoHttp& endereco() const { return m_endereco; }

private:
    void naThread(const std::function<void()>& aTrabalho);

    QThread m_thread;
    std::unique_ptr<QObject> m_ancora;
    std::unique_ptr<TServidorHttp> m_servidor;
    TEnderecoHttp m_endereco;
};
