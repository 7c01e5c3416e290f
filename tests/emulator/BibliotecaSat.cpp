/*
 * Loads a SAT library by path with dlopen and binds its sixteen exported functions to the
 * function-pointer members of BibliotecaSat. If any symbol is missing, construction fails as a
 * whole and the library is closed again. Destroying the object unloads it. RespostaSat turns a
 * returned C string into text and pipe-separated fields that tests read by number.
 */
#include "BibliotecaSat.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace
{

// F is deduced from the member passed in, so each pointer gets its own declared signature.
template <typename F> void resolve(void* handle, const char* nome, F& destino)
{
    void* simbolo = dlsym(handle, nome);
    if (!simbolo)
        throw std::runtime_error(std::string("missing function ") + nome);
    destino = reinterpret_cast<F>(simbolo);
}

} // namespace

BibliotecaSat::BibliotecaSat(const QString& caminho)
{
    // RTLD_NOW resolves every undefined symbol at load, so a broken dependency fails here rather
    // than on a later call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    m_handle = dlopen(caminho.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw std::runtime_error(std::string("dlopen: ") + dlerror());
    try {
        resolve(m_handle, "AtivarSAT", AtivarSAT);
        resolve(m_handle, "ComunicarCertificadoICPBRASIL", ComunicarCertificadoICPBRASIL);
        resolve(m_handle, "EnviarDadosVenda", EnviarDadosVenda);
        resolve(m_handle, "CancelarUltimaVenda", CancelarUltimaVenda);
        resolve(m_handle, "ConsultarSAT", ConsultarSAT);
        resolve(m_handle, "TesteFimAFim", TesteFimAFim);
        resolve(m_handle, "ConsultarStatusOperacional", ConsultarStatusOperacional);
        resolve(m_handle, "ConsultarNumeroSessao", ConsultarNumeroSessao);
        resolve(m_handle, "ConfigurarInterfaceDeRede", ConfigurarInterfaceDeRede);
        resolve(m_handle, "AssociarAssinatura", AssociarAssinatura);
        resolve(m_handle, "AtualizarSoftwareSAT", AtualizarSoftwareSAT);
        resolve(m_handle, "ExtrairLogs", ExtrairLogs);
        resolve(m_handle, "BloquearSAT", BloquearSAT);
        resolve(m_handle, "DesbloquearSAT", DesbloquearSAT);
        resolve(m_handle, "TrocarCodigoDeAtivacao", TrocarCodigoDeAtivacao);
        resolve(m_handle, "ConsultarUltimaSessaoFiscal", ConsultarUltimaSessaoFiscal);
    } catch (...) {
        dlclose(m_handle);
        throw;
    }
}

BibliotecaSat::~BibliotecaSat()
{
    dlclose(m_handle);
}

bool BibliotecaSat::carregada(const QString& caminho)
{
    // RTLD_NOLOAD returns a handle only if the library is already resident, and it still counts as
    // a reference, so the dlclose below balances it.
    void* handle = dlopen(caminho.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

RespostaSat::RespostaSat(const char* resposta)
    : texto(resposta ? QString::fromUtf8(resposta) : QString())
    , campos(texto.isEmpty() ? QStringList() : texto.split(QLatin1Char('|')))
{
}

QByteArray RespostaSat::documento(int numero) const
{
    // A missing field decodes to an empty array.
    return QByteArray::fromBase64(campo(numero).toLatin1());
}
