/*
 * Gives the crash reports the current thread's stack and the type of the exception in flight,
 * using glibc's backtrace and the C++ ABI's demangler where those libraries are present, and empty
 * results otherwise.
 */
#include "platform/PilhaDeChamadas.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif
#if defined(__GLIBC__)
#include <execinfo.h>
#endif

namespace PilhaDeChamadas
{

namespace
{

std::string legivel(const std::string& aNome)
{
#if defined(__GLIBCXX__)
    int estado = 0;
    std::unique_ptr<char, decltype(&std::free)> texto(
        abi::__cxa_demangle(aNome.c_str(), nullptr, nullptr, &estado), &std::free);
    // On any demangling failure the raw name is kept.
    if (estado == 0 && texto)
        return texto.get();
#endif
    return aNome;
}

// "binary(_Zname+0x1f) [0x...]" with the mangled name made readable.
std::string comNomeLegivel(std::string aQuadro)
{
    // For "./prog(_Z3fooi+0x1f) [0x4005]" the text between '(' and '+' is "_Z3fooi", replaced by
    // "foo(int)"; a frame without a mangled name, or with no '+' or ')' after it, comes back as it
    // was.
    const std::size_t inicio = aQuadro.find("(_Z");
    if (inicio == std::string::npos)
        return aQuadro;
    const std::size_t fim = aQuadro.find_first_of("+)", inicio);
    if (fim == std::string::npos)
        return aQuadro;
    return aQuadro.replace(inicio + 1, fim - inicio - 1,
                           legivel(aQuadro.substr(inicio + 1, fim - inicio - 1)));
}

} // namespace

std::vector<std::string> daThreadAtual()
{
    std::vector<std::string> quadros;
#if defined(__GLIBC__)
    void* enderecos[64];
    // At most 64 frames are kept; the strings come in one allocation that a single free releases.
    const int quantos = backtrace(enderecos, 64);
    std::unique_ptr<char*, decltype(&std::free)> simbolos(backtrace_symbols(enderecos, quantos),
                                                          &std::free);
    if (!simbolos)
        return quadros;
    for (int i = 0; i < quantos; ++i)
        quadros.push_back(comNomeLegivel(simbolos.get()[i]));
#endif
    return quadros;
}

std::string tipoDaExcecaoAtual()
{
#if defined(__GLIBCXX__)
    if (const std::type_info* tipo = abi::__cxa_current_exception_type())
        return legivel(tipo->name());
#endif
    return {};
}

} // namespace PilhaDeChamadas
