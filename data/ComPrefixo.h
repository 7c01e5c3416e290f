#pragma once

#include "common/Erro.h"

#include <QString>
#include <new>

// Runs one operation of the persistence module; any failure comes out behind the operation's
// prefix ("[ERRO AO ...]: ").
template <typename F> void comPrefixo(const QString& prefixo, F&& operacao)
{
    try {
        operacao();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        relancaComContexto(prefixo, e);
    }
}
