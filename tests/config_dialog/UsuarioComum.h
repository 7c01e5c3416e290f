#pragma once

#include <sys/types.h>

// Makes the process act as an ordinary user while the object lives, so that folder permissions
// apply even when the tests run as root.
class ComoUsuarioComum
{
public:
    ComoUsuarioComum();
    ~ComoUsuarioComum();
    ComoUsuarioComum(const ComoUsuarioComum&) = delete;
    ComoUsuarioComum& operator=(const ComoUsuarioComum&) = delete;

    // False when the process could not drop its rights.
    bool ativo() const { return m_ativo; }

private:
    uid_t m_anterior;
    bool m_ativo = false;
};
