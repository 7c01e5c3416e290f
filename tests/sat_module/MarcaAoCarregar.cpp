// A library that proves it was loaded: its constructor, which the system loader runs before any
// function is looked up, creates the file named by VORANTIS_MARCA_DE_CARGA.
#include <cstdio>
#include <cstdlib>

namespace
{

__attribute__((constructor)) void marcaACarga()
{
    if (const char* arquivo = std::getenv("VORANTIS_MARCA_DE_CARGA")) {
        if (std::FILE* marca = std::fopen(arquivo, "w"))
            std::fclose(marca);
    }
}

} // namespace
