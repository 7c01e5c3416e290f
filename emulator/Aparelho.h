#pragma once

#include "ArquivoIni.h"
#include "ConfiguracaoEmulador.h"
#include "Emissao.h"
#include "Estado.h"
#include "Funcoes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One emulated device during one call: its settings and state read from its folder, the
// functions of the standard, and the changes written back by salva().
class Aparelho final
{
public:
    explicit Aparelho(const QString& pasta);

    const ConfiguracaoEmulador& configuracao() const { return m_config; }
    Estado& estado() { return m_estado; }
    QString arquivo(const char* nome) const;
    // The device's clock: the machine's, moved by AJUSTE_RELOGIO_S.
    QDateTime agora() const;

    // Changes one setting in "emulador.ini" (activation, association, switches).
    void alteraConfiguracao(const char* secao, const char* chave, const QString& valor);
    void salva();

    Resposta ativarSAT(int sessao, int subComando, const QString& codigo, const QString& cnpj,
                       int cUF);
    Resposta comunicarCertificado(int sessao, const QString& codigo);
    Resposta enviarDadosVenda(int sessao, const QString& codigo, const QByteArray& dados);
    Resposta cancelarUltimaVenda(int sessao, const QString& codigo, const QString& chave,
                                 const QByteArray& dados);
    Resposta consultarSAT(int sessao);
    Resposta testeFimAFim(int sessao, const QString& codigo, const QByteArray& dados);
    Resposta consultarStatusOperacional(int sessao, const QString& codigo);
    Resposta consultarNumeroSessao(int sessao, const QString& codigo, int numero);
    Resposta configurarInterfaceDeRede(int sessao, const QString& codigo);
    Resposta associarAssinatura(int sessao, const QString& codigo, const QString& cnpjValue,
                                const QString& assinatura);
    Resposta atualizarSoftwareSAT(int sessao, const QString& codigo);
    Resposta extrairLogs(int sessao, const QString& codigo);
    Resposta bloquearSAT(int sessao, const QString& codigo);
    Resposta desbloquearSAT(int sessao, const QString& codigo);
    Resposta trocarCodigoDeAtivacao(int sessao, const QString& codigo, int opcao,
                                    const QString& novoCodigo, const QString& confirmacao);
    Resposta consultarUltimaSessaoFiscal(int sessao, const QString& codigo);

    // Why the last command was refused, for the device's log; empty when it was not.
    const QString& motivo() const { return m_motivo; }

private:
    bool ativado() const { return !m_config.cnpjContribuinte.isEmpty(); }
    bool codigoConfere(const QString& codigo) const;
    Resposta recusa(int sessao, Funcao funcao, int detalhe, const QString& motivo);
    // Reads, checks and authorises a sale document; throws Rejeicao.
    Emitido emiteVenda(const QByteArray& dados, int nCFe);

    // Rejection raised when the signature or the software house differs from the
    // association: the sale answer is then 06004, not a validation error.
    static constexpr int vinculacaoNaoConfere = -4;

    QString m_pasta;
    ArquivoIni m_ini;
    bool m_iniAlterado = false;
    ConfiguracaoEmulador m_config;
    Estado m_estado;
    QString m_motivo;
    QString m_ultimoIE;
};
