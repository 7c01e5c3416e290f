#include "config/UltimaLeituraBoa.h"

#include "platform/MarcaDoArquivo.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <cstdio>

namespace UltimaLeituraBoa
{

namespace
{

struct Memoria {
    QByteArray bytes;
    bool emFalha = false;
    // The file as it was when the bytes were read.
    std::optional<TMarcaDoArquivo> marca;
};

// A file whose last change is this recent may change again within the same time stamp on a
// file system with coarse times: it is read again until its stamp is older.
constexpr std::int64_t kIdadeConfiavelNs = 1'000'000'000;

std::optional<TMarcaDoArquivo> marcaDe(const QString& aCaminho)
{
    return MarcaDoArquivo::le(QFile::encodeName(aCaminho).toStdString());
}

// The same file, unchanged since it was read, and its stamp old enough to be trusted.
bool inalterado(const Memoria& aMemoria, const std::optional<TMarcaDoArquivo>& aMarca)
{
    return !aMemoria.emFalha && aMarca && aMemoria.marca == aMarca &&
           MarcaDoArquivo::idadeNs(*aMarca) >= kIdadeConfiavelNs;
}

QMutex trava;
QHash<QString, Memoria> memorias;

void avisa(const QString& aTexto)
{
    std::fprintf(stderr, "%s\n", aTexto.toUtf8().constData());
    std::fflush(stderr);
}

// Why the file cannot be read now, or nothing with its bytes when it can. An empty file that
// held settings before is taken for one caught in the middle of being written.
std::optional<QString> falhaDaLeitura(const QString& aCaminho, const Memoria* aAnterior,
                                      QByteArray& aBytes)
{
    QFile arquivo(aCaminho);
    if (!arquivo.exists())
        return QStringLiteral("o arquivo não existe mais");
    if (!arquivo.open(QIODevice::ReadOnly))
        return arquivo.errorString();
    aBytes = arquivo.readAll();
    if (arquivo.error() != QFileDevice::NoError)
        return arquivo.errorString();
    if (aBytes.isEmpty() && aAnterior != nullptr && !aAnterior->bytes.isEmpty())
        return QStringLiteral("o arquivo está vazio");
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> le(const QString& aCaminho)
{
    const QMutexLocker travado(&trava);
    const auto anterior = memorias.find(aCaminho);
    const Memoria* memoria = anterior == memorias.end() ? nullptr : &anterior.value();
    const std::optional<TMarcaDoArquivo> marca = marcaDe(aCaminho);
    if (memoria != nullptr && inalterado(*memoria, marca))
        return memoria->bytes;
    QByteArray bytes;
    const std::optional<QString> falha = falhaDaLeitura(aCaminho, memoria, bytes);
    if (!falha) {
        if (memoria != nullptr && memoria->emFalha)
            avisa(
                QStringLiteral("%1 voltou a ser lido; valem as configurações dele").arg(aCaminho));
        memorias.insert(aCaminho, Memoria{bytes, false, marca});
        return bytes;
    }
    if (memoria == nullptr)
        return std::nullopt;
    if (!memoria->emFalha) {
        avisa(QStringLiteral("Não foi possível ler %1: %2; valem as últimas configurações lidas")
                  .arg(aCaminho, *falha));
        anterior.value().emFalha = true;
    }
    return memoria->bytes;
}

} // namespace UltimaLeituraBoa
