/*
 * Sends each SAT library function either to a library loaded in this process (m_local) or to a
 * separate host process holding the library. vincula() chooses the route: without isolation it
 * loads m_local; with isolation it keeps one host slot per serial number in m_hospedeiros and
 * remembers the binding in m_vinculo. Every function then checks m_vinculo, calling m_local when
 * it is empty and noHospedeiro() otherwise. m_exportadas holds one bit per function the host
 * reported as bound, and hospedeiro() replaces a broken host with a new one bound the same way.
 * vincula() must come first.
 */
#include "sat/driver/AcessoAoAparelho.h"

#include "sat/driver/SatErro.h"

using namespace QuadroHospedeiro;

TAcessoAoAparelho::TAcessoAoAparelho() = default;

TAcessoAoAparelho::~TAcessoAoAparelho() = default;

void TAcessoAoAparelho::vincula(const std::string& aCaminho, ConvencaoChamada aConvencao,
                                const TIsolamento& aIsolamento)
{
    // The previous binding is released in either mode before a new one is made.
    libera();
    if (!aIsolamento.ativo) {
        m_hospedeiros.clear();
        m_hospedeiro = nullptr;
        m_local = BibliotecaSat(aCaminho, aConvencao);
        return;
    }
    // The old settings take the new serial number so the comparison ignores it: only a change in
    // any other setting discards the hosts of every serial number.
    TIsolamento anterior = m_isolamento;
    anterior.numeroSerie = aIsolamento.numeroSerie;
    if (!(anterior == aIsolamento))
        m_hospedeiros.clear();
    m_isolamento = aIsolamento;
    // The slot for this serial number is taken or created empty; hospedeiro() fills an empty one.
    m_hospedeiro = &m_hospedeiros[aIsolamento.numeroSerie];
    const Vinculo vinculo{aCaminho, aConvencao};
    // libera() has already emptied m_vinculo, so a host created inside hospedeiro() is not bound
    // there; this call binds it and returns the bitmask of functions found.
    m_exportadas = hospedeiro().vincula(vinculo);
    // Stored only once the binding succeeded, so a host created later is bound with these same
    // values.
    m_vinculo = vinculo;
}

void TAcessoAoAparelho::libera() noexcept
{
    m_local.libera();
    m_vinculo.reset();
    m_exportadas = 0;
    // Without isolation, or with an empty slot, there is no host to release.
    if (!m_hospedeiro || !*m_hospedeiro)
        return;
    try {
        (*m_hospedeiro)->libera();
    } catch (...) {
        // A host that cannot release the library is ended; the next set-up starts another.
        m_hospedeiro->reset();
    }
}

bool TAcessoAoAparelho::exporta(FuncaoSat aFuncao) const noexcept
{
    if (!m_vinculo)
        return m_local.exporta(aFuncao);
    // Function n is exported when bit n is set: a function whose value is 3 needs bit value 8.
    return (m_exportadas >> static_cast<unsigned>(aFuncao)) & 1u;
}

void TAcessoAoAparelho::identificaChamada(const std::string& aIdentificacao)
{
    m_identificacao = aIdentificacao;
}

THospedeiroSat& TAcessoAoAparelho::hospedeiro()
{
    // A reference into the slot, so resetting or replacing the host here updates the stored one.
    std::unique_ptr<THospedeiroSat>& atual = *m_hospedeiro;
    if (atual && atual->quebrado())
        atual.reset();
    if (!atual) {
        auto novo = std::make_unique<THospedeiroSat>(m_isolamento);
        // A replacement host is bound again with the last binding, refreshing m_exportadas.
        if (m_vinculo)
            m_exportadas = novo->vincula(*m_vinculo);
        atual = std::move(novo);
    }
    return *atual;
}

std::string TAcessoAoAparelho::noHospedeiro(FuncaoSat aFuncao, std::vector<Argumento> aArgs)
{
    // Unbound functions fail here, before a host is started or called.
    if (!exporta(aFuncao))
        throw FalhaBibliotecaSat(FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada,
                                 nomeDaFuncao(aFuncao), "function not bound");
    // The identification set by identificaChamada() goes along with each host call.
    return hospedeiro().chama(Chamada{aFuncao, m_identificacao, std::move(aArgs)});
}

std::string TAcessoAoAparelho::AssociarAssinatura(int sessao, const char* codigoDeAtivacao,
                                                  const char* CNPJvalue,
                                                  const char* assinaturaCNPJs)
{
    // Without a binding in m_vinculo the call goes to the library loaded in this process; every
    // public function below follows the same pattern.
    if (!m_vinculo)
        return m_local.AssociarAssinatura(sessao, codigoDeAtivacao, CNPJvalue, assinaturaCNPJs);
    return noHospedeiro(FuncaoSat::AssociarAssinatura,
                        {sessao, codigoDeAtivacao, CNPJvalue, assinaturaCNPJs});
}

std::string TAcessoAoAparelho::AtivarSAT(int sessao, int subComando, const char* codigoDeAtivacao,
                                         const char* CNPJ, int cUF)
{
    if (!m_vinculo)
        return m_local.AtivarSAT(sessao, subComando, codigoDeAtivacao, CNPJ, cUF);
    return noHospedeiro(FuncaoSat::AtivarSAT, {sessao, subComando, codigoDeAtivacao, CNPJ, cUF});
}

std::string TAcessoAoAparelho::CancelarUltimaVenda(int sessao, const char* codigoDeAtivacao,
                                                   const char* chave, const char* dadosCancelamento)
{
    if (!m_vinculo)
        return m_local.CancelarUltimaVenda(sessao, codigoDeAtivacao, chave, dadosCancelamento);
    return noHospedeiro(FuncaoSat::CancelarUltimaVenda,
                        {sessao, codigoDeAtivacao, chave, dadosCancelamento});
}

std::string TAcessoAoAparelho::ConsultarNumeroSessao(int sessao, const char* codigoDeAtivacao,
                                                     int cNumeroDeSessao)
{
    if (!m_vinculo)
        return m_local.ConsultarNumeroSessao(sessao, codigoDeAtivacao, cNumeroDeSessao);
    return noHospedeiro(FuncaoSat::ConsultarNumeroSessao,
                        {sessao, codigoDeAtivacao, cNumeroDeSessao});
}

std::string TAcessoAoAparelho::ConsultarSAT(int sessao)
{
    if (!m_vinculo)
        return m_local.ConsultarSAT(sessao);
    return noHospedeiro(FuncaoSat::ConsultarSAT, {sessao});
}

std::string TAcessoAoAparelho::ConsultarStatusOperacional(int sessao, const char* codigoDeAtivacao)
{
    if (!m_vinculo)
        return m_local.ConsultarStatusOperacional(sessao, codigoDeAtivacao);
    return noHospedeiro(FuncaoSat::ConsultarStatusOperacional, {sessao, codigoDeAtivacao});
}

std::string TAcessoAoAparelho::EnviarDadosVenda(int sessao, const char* codigoDeAtivacao,
                                                const char* dadosVenda)
{
    if (!m_vinculo)
        return m_local.EnviarDadosVenda(sessao, codigoDeAtivacao, dadosVenda);
    return noHospedeiro(FuncaoSat::EnviarDadosVenda, {sessao, codigoDeAtivacao, dadosVenda});
}

std::string TAcessoAoAparelho::ExtrairLogs(int sessao, const char* codigoDeAtivacao)
{
    if (!m_vinculo)
        return m_local.ExtrairLogs(sessao, codigoDeAtivacao);
    return noHospedeiro(FuncaoSat::ExtrairLogs, {sessao, codigoDeAtivacao});
}

std::string TAcessoAoAparelho::TesteFimAFim(int sessao, const char* codigoDeAtivacao,
                                            const char* dadosVenda)
{
    if (!m_vinculo)
        return m_local.TesteFimAFim(sessao, codigoDeAtivacao, dadosVenda);
    return noHospedeiro(FuncaoSat::TesteFimAFim, {sessao, codigoDeAtivacao, dadosVenda});
}

std::string TAcessoAoAparelho::ConsultarUltimaSessaoFiscal(int sessao, const char* codigoDeAtivacao)
{
    // Like the others, this checks m_vinculo on each call, so vincula() in either mode decides
    // where it goes.
    if (!m_vinculo)
        return m_local.ConsultarUltimaSessaoFiscal(sessao, codigoDeAtivacao);
    return noHospedeiro(FuncaoSat::ConsultarUltimaSessaoFiscal, {sessao, codigoDeAtivacao});
}
