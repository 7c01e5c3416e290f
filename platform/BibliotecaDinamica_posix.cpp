/*
 * Wraps dlopen, dlsym, dlclose and dlerror; procura clears dlerror first so that erro() then
 * reports only that lookup's failure.
 */
#include "platform/BibliotecaDinamica.h"

#include <dlfcn.h>

namespace BibliotecaDinamica
{

void* abre(const std::string& aCaminho)
{
    return dlopen(aCaminho.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* procura(void* aAlca, const char* aNome)
{
    dlerror();
    return dlsym(aAlca, aNome);
}

void fecha(void* aAlca)
{
    dlclose(aAlca);
}

std::string erro()
{
    const char* texto = dlerror();
    return texto ? texto : std::string();
}

bool temPasta(const std::string& aCaminho)
{
    // dlopen searches only for names without a slash.
    return aCaminho.find('/') != std::string::npos;
}

} // namespace BibliotecaDinamica
