/*
 * Turning UTF-8 off resets only code page 65001 to 0; Clear restores every default.
 */
#include "sat/driver/SatConfig.h"

void TSatConfig::setEhUTF8(bool utf8)
{
    if (utf8)
        PaginaDeCodigo = kPaginaUtf8;
    else if (PaginaDeCodigo == kPaginaUtf8)
        PaginaDeCodigo = 0;
}

void TSatConfig::Clear()
{
    *this = TSatConfig();
}

void TSatConfigArquivos::Clear()
{
    *this = TSatConfigArquivos();
}
