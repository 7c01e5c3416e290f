#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What tells one version of a file from the next without reading it: the file itself (its
// device and number on that device, so that a file replaced by another under the same name is
// told apart), its size and the time of its last change to the nanosecond, of its contents or
// of who may read it, and how long ago that change was.
struct TMarcaDoArquivo {
    std::uint64_t dispositivo = 0;
    std::uint64_t indice = 0;
    std::int64_t tamanho = 0;
    std::int64_t modificadoNs = 0;

    bool operator==(const TMarcaDoArquivo&) const = default;
};

namespace MarcaDoArquivo
{

// The mark of the file at the UTF-8 path; nothing when it cannot be read (missing, no right).
std::optional<TMarcaDoArquivo> le(const std::string& aCaminho);

// Nanoseconds from the file's last change to now by the same clock; a change stamped within the
// clock's own coarseness of now may be followed by another one with the same stamp.
std::int64_t idadeNs(const TMarcaDoArquivo& aMarca);

} // namespace MarcaDoArquivo
