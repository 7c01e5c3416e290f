#pragma once

#include <QString>
#include <QStringList>

// Which device libraries and host programs may be loaded: a library runs its own code in the
// loading process as soon as it is opened, so whoever can choose or change the file owns the
// service. Checked before every load, never after.
namespace ConfiancaDaBiblioteca
{

// The folders of PASTAS_BIBLIOTECAS, split at the system's list separator (':' on POSIX, ';' on
// Windows); empty when the setting is absent or blank, which lets a library load from anywhere.
QStringList pastasPermitidas();

// Why the library may not be loaded; empty when it may. A library outside every permitted
// folder, a name without a folder while folders are set, or a file that someone other than the
// administrator or this user could change (the file or a folder above it) is refused.
QString motivoDaRecusa(const QString& aBiblioteca, const QStringList& aPastasPermitidas);

// Throws EVorantis "Biblioteca do Aparelho Série S recusada: <motivo>" when the device's
// library may not be loaded, and "Programa hospedeiro P recusado: <motivo>" when the host
// program (empty: none is used) could be changed by someone else.
void verifica(const QString& aNumeroSerie, const QString& aBiblioteca, const QString& aHospedeiro);

} // namespace ConfiancaDaBiblioteca
