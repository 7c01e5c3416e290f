/*
 * Lowers the effective user to kNobody for the object's lifetime when running as root, and
 * restores root afterwards.
 */
#include "UsuarioComum.h"

#include <exception>
#include <unistd.h>

namespace
{

constexpr uid_t kNobody = 65534;

} // namespace

ComoUsuarioComum::ComoUsuarioComum()
    : m_anterior(geteuid())
{
    if (m_anterior != 0) {
        m_ativo = true;
        return;
    }
    m_ativo = seteuid(kNobody) == 0;
}

ComoUsuarioComum::~ComoUsuarioComum()
{
    // Restores only what the constructor changed; a failed restore ends the process.
    if (m_ativo && m_anterior == 0 && seteuid(m_anterior) != 0)
        std::terminate();
}
