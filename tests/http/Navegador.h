#pragma once

#include "support/Ambiente.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <sys/types.h>

// Headless Chromium (Debian's chromium package) driven over its DevTools protocol on a pipe
// (--remote-debugging-pipe: JSON messages ended by a NUL byte on file descriptors 3 and 4), with
// a profile of its own and one page: JavaScript evaluated in the page, the requests the page
// made, and pictures of it. Host names resolve to nothing, so the browser reaches no one but the
// loopback addresses a test gives it.
class Navegador final
{
public:
    // VORANTIS_CHROMIUM when set, /usr/bin/chromium otherwise.
    static QString executavel();

    // Raises std::runtime_error, saying what to install, when the browser is missing, and with
    // what it wrote when it does not start.
    explicit Navegador(int aLargura = 1280, int aAltura = 900);
    ~Navegador();
    Navegador(const Navegador&) = delete;
    Navegador& operator=(const Navegador&) = delete;

    // Loads the address and waits for the page's load event.
    void abre(const QString& aUrl);
    // The value of a JavaScript expression in the page (a promise is awaited). Raises
    // std::runtime_error when it throws.
    QJsonValue avalia(const QString& aExpressao);
    // Evaluates the expression until its value is truthy or the time runs out; returns the last
    // value.
    QJsonValue esperaAte(const QString& aExpressao, int aMs = 30000);

    struct Pedido {
        QString url;
        QString metodo;
        QJsonObject cabecalhos;
    };
    // Every request the page made since it was opened, as it announced them.
    const QList<Pedido>& pedidos();

    // A PNG of the whole page at the window's width.
    QByteArray captura();

private:
    QJsonObject comando(const QString& aMetodo, const QJsonObject& aParametros = {},
                        bool aNaPagina = true);
    // Reads what has come within aMs and handles it; false when the pipe closed.
    bool recebe(int aMs);
    void trata(const QJsonObject& aMensagem);
    QString erros() const;

    PastaDeTeste m_perfil;
    pid_t m_pid = -1;
    int m_escrita = -1;
    int m_leitura = -1;
    QByteArray m_recebido;
    int m_ultimoId = 0;
    QList<QJsonObject> m_respostas;
    QString m_sessao;
    QList<Pedido> m_pedidos;
    int m_cargas = 0;
    int m_largura;
    int m_altura;
};
