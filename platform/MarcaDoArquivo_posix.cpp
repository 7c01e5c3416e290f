/*
 * Builds the mark from stat, taking the status-change time as nanoseconds since the epoch, and
 * measures age against the real-time clock, the clock those stamps use. A change at 10.25 s read
 * at 12.00 s gives an age of 1 750 000 000 ns; setting the wall clock back can make an age
 * negative.
 */
#include "platform/MarcaDoArquivo.h"

#include <sys/stat.h>
#include <time.h>

namespace MarcaDoArquivo
{

namespace
{

constexpr std::int64_t kNsPorSegundo = 1'000'000'000;

} // namespace

std::optional<TMarcaDoArquivo> le(const std::string& aCaminho)
{
    struct stat estado {
    };
    if (::stat(aCaminho.c_str(), &estado) != 0)
        return std::nullopt;
    TMarcaDoArquivo marca;
    marca.dispositivo = static_cast<std::uint64_t>(estado.st_dev);
    marca.indice = static_cast<std::uint64_t>(estado.st_ino);
    marca.tamanho = static_cast<std::int64_t>(estado.st_size);
    // The status change time moves with the contents and with the rights.
    marca.modificadoNs = static_cast<std::int64_t>(estado.st_ctim.tv_sec) * kNsPorSegundo +
                         static_cast<std::int64_t>(estado.st_ctim.tv_nsec);
    return marca;
}

std::int64_t idadeNs(const TMarcaDoArquivo& aMarca)
{
    timespec agora{};
    ::clock_gettime(CLOCK_REALTIME, &agora);
    return static_cast<std::int64_t>(agora.tv_sec) * kNsPorSegundo +
           static_cast<std::int64_t>(agora.tv_nsec) - aMarca.modificadoNs;
}

} // namespace MarcaDoArquivo
