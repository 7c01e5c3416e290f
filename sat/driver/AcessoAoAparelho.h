#pragma once

#include "sat/driver/BibliotecaSat.h"
#include "sat/driver/HospedeiroSat.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The maker's library of the device the driver is prepared for, bound either in this process
// or in a host process of its own (TIsolamento::ativo). The functions take and return exactly
// what BibliotecaSat's do. Each device keeps its host from one set-up to the next (the library is
// bound afresh each time). Through a host, a call that fails because the host died, hung or
// broke the framing raises ESatErro; the next call starts a new host and binds the library
// again before it runs.
class TAcessoAoAparelho final
{
public:
    TAcessoAoAparelho();
    ~TAcessoAoAparelho();
    TAcessoAoAparelho(const TAcessoAoAparelho&) = delete;
    TAcessoAoAparelho& operator=(const TAcessoAoAparelho&) = delete;

    // Raises FalhaBibliotecaSat as BibliotecaSat's constructor does, and ESatErro when the host
    // cannot be started or fails.
    void vincula(const std::string& aCaminho, ConvencaoChamada aConvencao,
                 const TIsolamento& aIsolamento);
    void libera() noexcept;
    bool exporta(FuncaoSat aFuncao) const noexcept;

    // What a crash report of the next call names, in the host as in process.
    void identificaChamada(const std::string& aIdentificacao);

    std::string AssociarAssinatura(int sessao, const char* codigoDeAtivacao, const char* CNPJvalue,
                                   const char* assinaturaCNPJs);
    std::string AtivarSAT(int sessao, int subComando, const char* codigoDeAtivacao,
                          const char* CNPJ, int cUF);
    std::string CancelarUltimaVenda(int sessao, const char* codigoDeAtivacao, const char* chave,
                                    const char* dadosCancelamento);
    std::string ConsultarNumeroSessao(int sessao, const char* codigoDeAtivacao,
                                      int cNumeroDeSessao);
    std::string ConsultarSAT(int sessao);
    std::string ConsultarStatusOperacional(int sessao, const char* codigoDeAtivacao);
    std::string EnviarDadosVenda(int sessao, const char* codigoDeAtivacao, const char* dadosVenda);
    std::string ExtrairLogs(int sessao, const char* codigoDeAtivacao);
    std::string TesteFimAFim(int sessao, const char* codigoDeAtivacao, const char* dadosVenda);
    std::string ConsultarUltimaSessaoFiscal(int sessao, const char* codigoDeAtivacao);

private:
    std::string noHospedeiro(FuncaoSat aFuncao, std::vector<QuadroHospedeiro::Argumento> aArgs);
    THospedeiroSat& hospedeiro();

    BibliotecaSat m_local;
    TIsolamento m_isolamento;
    std::optional<QuadroHospedeiro::Vinculo> m_vinculo;
    std::uint32_t m_exportadas = 0;
    // The hosts of the devices prepared so far, by serial number; m_hospedeiro is the current
    // device's.
    std::map<QString, std::unique_ptr<THospedeiroSat>> m_hospedeiros;
    std::unique_ptr<THospedeiroSat>* m_hospedeiro = nullptr;
    std::string m_identificacao;
};
