/*
 * Checks IniFile's reads (le) and writes (grava) against a real file in a fresh per-test folder,
 * seeded with escreveArquivo and inspected with conteudoDoArquivo. Odd files must read as
 * expected, and a write must replace only the key's line. Other tests cover long values, line
 * breaks inside values, where a new key goes, a write cut short by the file-size limit, a file
 * that turns unreadable after a read, and how soon changes on disk are seen.
 */
#include "config/IniFile.h"

#include "common/Erro.h"
#include "support/Ambiente.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{

const QString kSecao = QStringLiteral("CONFIGURACAO");
const QString kChave = QStringLiteral("CNPJ_SW");

class IniFileTest : public ::testing::Test
{
protected:
    PastaDeTeste pasta;
    QString caminho = pasta.arquivo(QStringLiteral("Config.ini"));
    IniFile ini{caminho};
};

// One odd file: its test name, its raw bytes, and the value expected for CONFIGURACAO/CNPJ_SW.
struct ArquivoEstranho {
    const char* nome;
    QByteArray conteudo;
    const char* esperado; // nullptr: the key is not found
};

class ArquivosEstranhos : public IniFileTest, public ::testing::WithParamInterface<ArquivoEstranho>
{
};

TEST_P(ArquivosEstranhos, ReadAnswersAndWriteKeepsEveryOtherLine)
{
    const ArquivoEstranho caso = GetParam();
    escreveArquivo(caminho, caso.conteudo);

    const auto lido = ini.le(kSecao, kChave);
    if (caso.esperado)
        EXPECT_EQ(lido, QString::fromUtf8(caso.esperado));
    else
        EXPECT_FALSE(lido.has_value());

    // The read after the write must see "novo" even where the key was absent or sat outside its
    // section.
    ini.grava(kSecao, kChave, QStringLiteral("novo"));
    EXPECT_EQ(ini.le(kSecao, kChave), QStringLiteral("novo"));

    // Every line of the original that was not the key's own line is still there.
    const QByteArray depois = conteudoDoArquivo(caminho);
    for (const QByteArray& linha : caso.conteudo.split('\n')) {
        const QByteArray semCr = linha.endsWith('\r') ? linha.chopped(1) : linha;
        // Key lines may be replaced, so they are skipped case-insensitively, which covers both
        // lines of "duplicated key". The CR is chopped, so only the content of the other lines
        // must survive.
        if (semCr.isEmpty() || semCr.toUpper().startsWith("CNPJ_SW"))
            continue;
        EXPECT_TRUE(depois.contains(semCr)) << caso.nome << ": lost line " << semCr.constData();
    }
}

// The first of two duplicated keys wins. Surrounding quotes go while the spaces inside them stay.
// A byte-order mark does not hide the header. A key before any section, or in another section, is
// not found. The binary case's explicit length keeps its leading NUL byte from ending the array.
INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivosEstranhos,
    ::testing::Values(
        ArquivoEstranho{"empty", QByteArray(), nullptr},
        ArquivoEstranho{"binary", QByteArray("\x00\x01\xFF\xFE\x81\x9D garbage\r\x02", 14),
                        nullptr},
        ArquivoEstranho{"no sections", "CNPJ_SW=1\r\nOUTRA=2\r\n", nullptr},
        ArquivoEstranho{"duplicated key", "[CONFIGURACAO]\r\nCNPJ_SW=1\r\nCNPJ_SW=2\r\n", "1"},
        ArquivoEstranho{"line without equals", "[CONFIGURACAO]\r\nlixo sem igual\r\nCNPJ_SW=3\r\n",
                        "3"},
        ArquivoEstranho{"LF line ends", "; comment\n[CONFIGURACAO]\nA=1\nCNPJ_SW=4\n\n[X]\nB=2\n",
                        "4"},
        ArquivoEstranho{"byte-order mark", "\xEF\xBB\xBF[CONFIGURACAO]\r\nCNPJ_SW=S\xC3\xA3o\r\n",
                        "São"},
        ArquivoEstranho{"quoted value", "[CONFIGURACAO]\r\nCNPJ_SW=\"  5 \"\r\n", "  5 "},
        ArquivoEstranho{"other section only", "[CONEXAO]\r\nDATABASE=x\r\n", nullptr},
        ArquivoEstranho{"key in a later section",
                        "[CONFIGURACAO]\r\nA=1\r\n[CONEXAO]\r\nCNPJ_SW=9\r\n", nullptr}),
    [](const auto& info) {
        // gtest takes only letters, digits and underscores in parameter names, so "byte-order
        // mark" becomes "byte_order_mark".
        std::string nome = info.param.nome;
        for (char& c : nome)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return nome;
    });

TEST_F(IniFileTest, HundredKilobyteValueIsKeptWhole)
{
    const QString grande(100 * 1024, u'x');
    ini.grava(kSecao, QStringLiteral("GRANDE"), grande);
    // Writing a key after the 102400-character line checks that the long line does not disturb the
    // rest of the file.
    ini.grava(kSecao, kChave, QStringLiteral("1"));
    EXPECT_EQ(ini.le(kSecao, QStringLiteral("GRANDE")), grande);
    EXPECT_EQ(ini.le(kSecao, kChave), QStringLiteral("1"));
}

TEST_F(IniFileTest, NewKeyGoesAtTheEndOfItsOwnSection)
{
    escreveArquivo(caminho, "[CONFIGURACAO]\nA=1\n\n[CONEXAO]\nDATABASE=x\n");
    ini.grava(kSecao, kChave, QStringLiteral("7"));
    // The new line lands before the blank line that closes CONFIGURACAO. The LF endings are kept,
    // and CONEXAO is untouched.
    EXPECT_EQ(conteudoDoArquivo(caminho),
              QByteArray("[CONFIGURACAO]\nA=1\nCNPJ_SW=7\n\n[CONEXAO]\nDATABASE=x\n"));
}

TEST_F(IniFileTest, LineBreaksOfAValueDoNotBreakTheFile)
{
    ini.grava(kSecao, QStringLiteral("ASSINATURA"), QStringLiteral("abc\r\ndef\nghi"));
    ini.grava(kSecao, kChave, QStringLiteral("1"));
    // CR and LF are dropped on write, so the value cannot split into stray lines; the next key
    // proves the file still parses.
    EXPECT_EQ(ini.le(kSecao, QStringLiteral("ASSINATURA")), QStringLiteral("abcdefghi"));
    EXPECT_EQ(ini.le(kSecao, kChave), QStringLiteral("1"));
}

} // namespace

namespace
{

// Keeps the process's file-size limit at a few bytes while it lives.
class LimiteDeTamanho
{
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    explicit LimiteDeTamanho(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_anterior);
        m_sinalAnterior = signal(SIGXFSZ, SIG_IGN);
        rlimit limite = m_anterior;
        // Only the soft limit is lowered, so the destructor can raise it back.
        limite.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~LimiteDeTamanho()
    {
        setrlimit(RLIMIT_FSIZE, &m_anterior);
        signal(SIGXFSZ, m_sinalAnterior);
    }

private:
    rlimit m_anterior{};
    sighandler_t m_sinalAnterior = nullptr;
};

TEST_F(IniFileTest, WriteCutShortByAFullDiskKeepsTheOldFile)
{
    escreveArquivo(caminho, "[CONFIGURACAO]\r\nCNPJ_SW=1\r\n");
    {
        // 1024 bytes holds the 27-byte file but not a 3000-character value. grava must therefore
        // throw EVorantis and leave the old bytes as they were.
        LimiteDeTamanho limite(1024);
        EXPECT_THROW(ini.grava(kSecao, QStringLiteral("ASSINATURA"), QString(3000, u'x')),
                     EVorantis);
    }
    EXPECT_EQ(conteudoDoArquivo(caminho), QByteArray("[CONFIGURACAO]\r\nCNPJ_SW=1\r\n"));
}

} // namespace

namespace
{

// Ways a settings file that was read stops being readable while the program runs.
struct Perda {
    const char* nome;
    std::function<void(const QString&)> aplica;
    // The expected reason in the warning; nullptr accepts whatever text the system gives.
    const char* motivo;
};

// Lets gtest print the case name instead of the raw bytes of the std::function.
void PrintTo(const Perda& aPerda, std::ostream* aSaida)
{
    *aSaida << aPerda.nome;
}

class ArquivoQueDeixaDeSerLido : public IniFileTest, public ::testing::WithParamInterface<Perda>
{
};

TEST_P(ArquivoQueDeixaDeSerLido, KeepsTheLastReadingAndSaysSoOnceEachWay)
{
    escreveArquivo(caminho, "[CONFIGURACAO]\r\nCNPJ_SW=1\r\n");
    ASSERT_EQ(ini.le(kSecao, kChave), QStringLiteral("1"));

    GetParam().aplica(caminho);
    testing::internal::CaptureStderr();
    const auto durante = ini.le(kSecao, kChave);
    const auto outraVez = ini.le(kSecao, kChave);
    const QString avisoDaPerda = QString::fromStdString(testing::internal::GetCapturedStderr());

    EXPECT_EQ(durante, QStringLiteral("1"));
    EXPECT_EQ(outraVez, QStringLiteral("1"));
    // The system's own words when it gives the reason.
    const QString motivo = GetParam().motivo ? QString::fromUtf8(GetParam().motivo) : u"(.+)"_s;
    // The pattern is anchored at both ends, so stderr must hold exactly one warning. Fixed reasons
    // are escaped, and the nullptr case matches any text.
    const QRegularExpression umAviso(
        u"^"_s + QRegularExpression::escape(u"Não foi possível ler "_s + caminho + u": "_s) +
        (GetParam().motivo ? QRegularExpression::escape(motivo) : motivo) +
        QRegularExpression::escape(u"; valem as últimas configurações lidas\n"_s) + u"$"_s);
    EXPECT_TRUE(umAviso.match(avisoDaPerda).hasMatch()) << avisoDaPerda.toStdString();
    // One line for two failed reads: the warning is not repeated.
    EXPECT_EQ(avisoDaPerda.count(u'\n'), 1);

    // One of the two removals applies, depending on whether the case left a folder or nothing at
    // the path.
    QDir(caminho).removeRecursively();
    QFile::remove(caminho);
    escreveArquivo(caminho, "[CONFIGURACAO]\r\nCNPJ_SW=2\r\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ini.le(kSecao, kChave), QStringLiteral("2"));
    EXPECT_EQ(ini.le(kSecao, kChave), QStringLiteral("2"));
    // A single message for two reads: the return to a readable file is reported once.
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()),
              caminho + QStringLiteral(" voltou a ser lido; valem as configurações dele\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoQueDeixaDeSerLido,
    ::testing::Values(
        Perda{"Deleted", [](const QString& c) { QFile::remove(c); }, "o arquivo não existe mais"},
        Perda{"CaughtEmptyWhileBeingWritten",
              [](const QString& c) { escreveArquivo(c, QByteArray()); }, "o arquivo está vazio"},
        Perda{"AFolderInItsPlace",
              [](const QString& c) {
                  QFile::remove(c);
                  QDir().mkpath(c);
              },
              nullptr}),
    [](const auto& aInfo) { return std::string(aInfo.param.nome); });

// A file left alone is answered from memory; any change to it is seen at the next read, made a
// moment after the last one or long after it, in place with the same size or by putting another
// file in its place.
TEST_F(IniFileTest, EveryChangeIsSeenAtTheNextReadHoweverTheFileIsWritten)
{
    const struct {
        const char* nome;
        std::function<void(const QString&, const QByteArray&)> escreve;
    } maneiras[] = {
        {"in place",
         [](const QString& c, const QByteArray& b) {
             escreveArquivo(c, b);
         }},
        {"replaced",
         [](const QString& c, const QByteArray& b) {
             // QSaveFile writes a temporary file and renames it over the path, so the reader faces
             // a different file.
             QSaveFile arquivo(c);
             ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
             arquivo.write(b);
             ASSERT_TRUE(arquivo.commit());
         }},
    };
    int valor = 1;
    escreveArquivo(caminho, "[CONFIGURACAO]\r\nCNPJ_SW=1\r\n");
    ASSERT_EQ(ini.le(kSecao, kChave), QStringLiteral("1"));
    for (const auto& maneira : maneiras)
        for (const bool depoisDeUmSegundo : {false, true}) {
            SCOPED_TRACE(std::string(maneira.nome) + (depoisDeUmSegundo ? ", later" : ", at once"));
            if (depoisDeUmSegundo) {
                // Waiting over a second puts the next write in a later second. The read beforehand
                // checks that the untouched file still answers the last value.
                std::this_thread::sleep_for(std::chrono::milliseconds(1100));
                ASSERT_EQ(ini.le(kSecao, kChave), QString::number(valor));
            }
            // Cycles 1 to 9, so every content has the same length; the four passes write 2, 3, 4
            // and 5.
            valor = valor % 9 + 1;
            maneira.escreve(caminho,
                            "[CONFIGURACAO]\r\nCNPJ_SW=" + QByteArray::number(valor) + "\r\n");
            EXPECT_EQ(ini.le(kSecao, kChave), QString::number(valor));
        }
}

TEST_F(IniFileTest, AFileNeverReadGivesTheDefaultsAndAWriteBuildsOnTheDiskOnly)
{
    EXPECT_EQ(ini.le(kSecao, kChave), std::nullopt);

    escreveArquivo(caminho, "[CONFIGURACAO]\r\nCNPJ_SW=1\r\nASSINATURA=x\r\n");
    ASSERT_EQ(ini.le(kSecao, kChave), QStringLiteral("1"));
    // The file is removed after a successful read, so only memory still holds ASSINATURA=x.
    QFile::remove(caminho);
    ini.grava(kSecao, kChave, QStringLiteral("3"));

    // ASSINATURA is absent, so grava built on the disk's content, not on the last reading.
    EXPECT_EQ(conteudoDoArquivo(caminho), QByteArray("[CONFIGURACAO]\r\nCNPJ_SW=3\r\n"));
}

} // namespace
