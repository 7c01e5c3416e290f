/*
 * Records an ILogMonitor's writes under one mutex: every line goes to an append-only register,
 * flagged when an emptying write put it first, while a separate visible list is cleared by each
 * emptying call. The write hook is copied under the lock and run after it is released.
 */
#include "support/LogGravado.h"

#include "support/Ambiente.h"

#include <QRegularExpression>
#include <ostream>

namespace
{

QStringList quebra(const QString& aTexto)
{
    // Any of the three break forms splits once, so "a\r\nb" gives two lines, not three; a trailing
    // break yields a last empty line.
    static const QRegularExpression quebraDeLinha(QStringLiteral("\r\n|\n|\r"));
    return aTexto.split(quebraDeLinha);
}

} // namespace

void LogGravado::escreve(const QString& aTexto, bool aEsvazia)
{
    std::function<void(const QString&)> acao;
    {
        std::lock_guard trava(m_mutex);
        if (aEsvazia)
            m_visiveis.clear();
        bool primeira = true;
        for (const QString& linha : quebra(aTexto)) {
            m_registro.append({linha, aEsvazia && primeira});
            m_visiveis.append(linha);
            primeira = false;
        }
        acao = m_aoEscrever;
    }
    // Running the hook outside the lock lets it call back into this log, such as linhas(), without
    // deadlocking on the non-recursive mutex.
    if (acao)
        acao(aTexto);
}

void LogGravado::doAdicionaLog(const QString& aTexto)
{
    escreve(aTexto, false);
}

void LogGravado::doLimpaLog()
{
    std::lock_guard trava(m_mutex);
    m_visiveis.clear();
    // An emptying without text adds nothing to m_registro; only this counter records it.
    ++m_esvaziamentos;
}

void LogGravado::doLimpaEAdicionaLog(const QString& aTexto)
{
    escreve(aTexto, true);
}

QStringList LogGravado::linhas() const
{
    std::lock_guard trava(m_mutex);
    QStringList textos;
    for (const Linha& linha : m_registro)
        textos.append(linha.texto);
    return textos;
}

QList<LogGravado::Linha> LogGravado::registro() const
{
    std::lock_guard trava(m_mutex);
    return m_registro;
}

QStringList LogGravado::visiveis() const
{
    std::lock_guard trava(m_mutex);
    return m_visiveis;
}

int LogGravado::esvaziamentos() const
{
    std::lock_guard trava(m_mutex);
    return m_esvaziamentos;
}

void LogGravado::zera()
{
    std::lock_guard trava(m_mutex);
    m_registro.clear();
    m_visiveis.clear();
    m_esvaziamentos = 0;
}

void LogGravado::aoEscrever(std::function<void(const QString&)> aAcao)
{
    std::lock_guard trava(m_mutex);
    m_aoEscrever = std::move(aAcao);
}

void PrintTo(const LogGravado::Linha& aLinha, std::ostream* aSaida)
{
    *aSaida << (aLinha.esvaziou ? "[emptied] " : "") << '"' << aLinha.texto.toStdString() << '"';
}
