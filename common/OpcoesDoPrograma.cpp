/*
 * Answers --help and --version before the program starts any work. The list version scans the
 * arguments and returns the usage or the name and version; the argc/argv version only turns main's
 * arguments into a list and hands it over.
 */
#include "common/OpcoesDoPrograma.h"

namespace OpcoesDoPrograma
{

std::optional<QString> resposta(const QStringList& aArgumentos, const QString& aPrograma,
                                const QString& aUso)
{
    // mid(1) skips the program's name; the earliest option wins, so "prog --version --help"
    // answers the version. Any other argument is ignored.
    for (const QString& argumento : aArgumentos.mid(1)) {
        if (argumento == QStringLiteral("--help") || argumento == QStringLiteral("-h"))
            return aUso;
        if (argumento == QStringLiteral("--version"))
            return aPrograma + QStringLiteral(" " VORANTIS_VERSION "\n");
    }
    return std::nullopt;
}

std::optional<QString> resposta(int argc, char* argv[], const QString& aPrograma,
                                const QString& aUso)
{
    QStringList argumentos;
    for (int i = 0; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    return resposta(argumentos, aPrograma, aUso);
}

} // namespace OpcoesDoPrograma
