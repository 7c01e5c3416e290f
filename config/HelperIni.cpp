/*
 * Reads and writes single values of an INI settings file through IniFile, opening it on every
 * call. Reads cut values to the private-profile length and fall back to the caller's default.
 * Integers and booleans are parsed from the stored text, and written back as decimal or "1"/"0"
 * through doGravaString.
 */
#include "config/HelperIni.h"

#include "config/IniFile.h"

#include <QDir>
#include <limits>

namespace
{

// The private-profile functions hand back at most this many characters of a value.
constexpr qsizetype kMaximoCaracteres = 2047;

std::optional<QString> leTexto(const QString& secao, const QString& chave, const QString& arquivo)
{
    auto valor = IniFile(THelperIni::caminhoDoArquivo(arquivo)).le(secao, chave);
    // An absent key stays nullopt, so the caller's default applies; a present but empty key is
    // kept as empty text.
    if (valor)
        valor->truncate(kMaximoCaracteres);
    return valor;
}

// Decimal with an optional sign, or hexadecimal after "0x" or "$"; nothing for any other text
// or a value outside 32 bits.
std::optional<qint32> comoInteiro(QString texto)
{
    texto = texto.trimmed();
    bool negativo = false;
    // The sign is taken first, so "-0x10" reads as -16 and "-$10" likewise.
    if (texto.startsWith(u'-') || texto.startsWith(u'+')) {
        negativo = texto.startsWith(u'-');
        texto.remove(0, 1);
    }
    int base = 10;
    if (texto.startsWith(u'$')) {
        base = 16;
        texto.remove(0, 1);
    } else if (texto.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        texto.remove(0, 2);
    }
    // A second sign, such as "--5" or "0x-5", or a bare prefix with no digits, is rejected.
    if (texto.isEmpty() || texto.startsWith(u'-') || texto.startsWith(u'+'))
        return std::nullopt;
    bool ok = false;
    const qlonglong magnitude = texto.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    const qlonglong valor = negativo ? -magnitude : magnitude;
    // Unsigned hex up to 32 bits is reinterpreted as two's complement, so "0xFFFFFFFF" gives -1
    // and "$80000000" gives INT_MIN. Decimal "4294967295" fails the range check below instead.
    if (base == 16 && !negativo && valor <= 0xFFFFFFFFLL)
        return static_cast<qint32>(static_cast<quint32>(valor));
    if (valor < std::numeric_limits<qint32>::min() || valor > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(valor);
}

} // namespace

QString THelperIni::caminhoDoArquivo(const QString& AFile)
{
    const QString nome = AFile.isEmpty() ? QStringLiteral("Config.ini") : AFile;
    // The path is resolved at every call against the current directory, so a change of directory
    // changes which file later calls use.
    return QDir::toNativeSeparators(QDir(QDir::currentPath()).filePath(nome));
}

bool THelperIni::doLeBoolean(const QString& ASecao, const QString& ACampo, bool APadrao,
                             const QString& AFile)
{
    // Any nonzero integer is true. Text that is not an integer, such as "true", gives the default.
    return doLeInteger(ASecao, ACampo, APadrao ? 1 : 0, AFile) != 0;
}

QString THelperIni::doLeString(const QString& ASecao, const QString& ACampo, const QString& APadrao,
                               const QString& AFile)
{
    return leTexto(ASecao, ACampo, AFile).value_or(APadrao);
}

qint32 THelperIni::doLeInteger(const QString& ASecao, const QString& ACampo, qint32 APadrao,
                               const QString& AFile)
{
    const auto texto = leTexto(ASecao, ACampo, AFile);
    if (!texto)
        return APadrao;
    return comoInteiro(*texto).value_or(APadrao);
}

void THelperIni::doGravaInteger(const QString& ASecao, const QString& ACampo, qint32 AValor,
                                const QString& AFile)
{
    // The value is stored as signed decimal, so -1 is written as "-1", not as hex.
    doGravaString(ASecao, ACampo, QString::number(AValor), AFile);
}

void THelperIni::doGravaBoolean(const QString& ASecao, const QString& ACampo, bool AValor,
                                const QString& AFile)
{
    doGravaString(ASecao, ACampo, AValor ? QStringLiteral("1") : QStringLiteral("0"), AFile);
}

void THelperIni::doGravaString(const QString& ASecao, const QString& ACampo, const QString& AValor,
                               const QString& AFile)
{
    IniFile(caminhoDoArquivo(AFile)).grava(ASecao, ACampo, AValor);
}
