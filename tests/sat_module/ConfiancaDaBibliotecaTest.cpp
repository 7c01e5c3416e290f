/*
 * Checks ConfiancaDaBiblioteca::motivoDaRecusa, which returns an empty reason when a device
 * library may be loaded and a text naming the cause otherwise, and then the same rules as applied
 * by the device set-up. PastasDeBibliotecas builds a private folder holding two copies of a
 * marking library. Each Caso's prepara loosens modes or owners on them before the reason is asked
 * for, with or without a list of allowed folders. BibliotecaNaConfiguracao points the device row
 * at a library and passes a marker path through an environment variable, so a test can tell
 * whether the library's code ran by whether the marker file appeared.
 */
#include "sat/modulo/ConfiancaDaBiblioteca.h"

#include "AmbienteModulo.h"
#include "common/Erro.h"
#include "config/HelperIni.h"
#include "support/Ambiente.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

// The uid expected to print as nobody; also used as a gid, expected to print as nogroup.
constexpr uid_t kNinguem = 65534;

// A folder of the test's own (mode 0700, this user's) holding the folders "confiaveis" and
// "outra", each with a copy of the marking library; the cases loosen modes and owners from there.
class PastasDeBibliotecas
{
public:
    PastasDeBibliotecas()
    {
        // Both folders start with the same copy, so cases differ only in what prepara changes.
        for (const QString& pasta : {u"confiaveis"_s, u"outra"_s}) {
            QDir(m_raiz.caminho()).mkpath(pasta);
            QFile::copy(QString::fromUtf8(VORANTIS_MARCA_AO_CARREGAR), biblioteca(pasta));
        }
    }
    QString pasta(const QString& aNome) const { return m_raiz.arquivo(aNome); }
    QString biblioteca(const QString& aPasta) const { return pasta(aPasta) + u"/libsat.so"_s; }

private:
    PastaDeTeste m_raiz{PastaDeTeste::Escrita::SoDoDono};
};

void mudaModo(const QString& aCaminho, mode_t aModo)
{
    // An ASSERT in a void helper only returns from the helper; the test itself goes on after a
    // failed chmod.
    ASSERT_EQ(::chmod(QFile::encodeName(aCaminho).constData(), aModo), 0);
}

void mudaDono(const QString& aCaminho, uid_t aUsuario, gid_t aGrupo)
{
    // Giving a file to another user needs privilege; without it the case is skipped, and because
    // GTEST_SKIP here only leaves this helper, the caller checks IsSkipped.
    if (::chown(QFile::encodeName(aCaminho).constData(), aUsuario, aGrupo) != 0)
        GTEST_SKIP() << "only the administrator can give a file away";
}

struct Caso {
    const char* nome;
    // Changes the fixture's files; the library under test is "confiaveis/libsat.so" unless
    // the case names another path.
    std::function<void(const PastasDeBibliotecas&)> prepara;
    // When true, the allowed-folder list holds confiaveis; when false, the list is empty.
    bool comPastasPermitidas;
    // A part of the reason, or empty when the library may be loaded.
    QString trechoDoMotivo;
    std::function<QString(const PastasDeBibliotecas&)> biblioteca = {};
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const Caso& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class RecusaDaBiblioteca : public ::testing::TestWithParam<Caso>
{
};

} // namespace

TEST_P(RecusaDaBiblioteca, NamesWhoElseCouldChangeItOrWhyItIsOutside)
{
    const Caso& caso = GetParam();
    PastasDeBibliotecas pastas;
    caso.prepara(pastas);
    // Ends the test after a skip inside mudaDono, which cannot end it itself.
    if (testing::Test::IsSkipped())
        return;
    const QString biblioteca =
        caso.biblioteca ? caso.biblioteca(pastas) : pastas.biblioteca(u"confiaveis"_s);
    const QStringList permitidas =
        caso.comPastasPermitidas ? QStringList{pastas.pasta(u"confiaveis"_s)} : QStringList{};

    const QString motivo = ConfiancaDaBiblioteca::motivoDaRecusa(biblioteca, permitidas);

    if (caso.trechoDoMotivo.isEmpty())
        EXPECT_EQ(motivo, QString());
    else
        EXPECT_TRUE(motivo.contains(caso.trechoDoMotivo)) << motivo.toStdString();
}

// A world-writable folder with the sticky bit, as on /tmp, is accepted. Links and .. are resolved
// before the allowed-folder check. A bare name passes only without the setting, and a missing file
// passes so the loader reports it.
INSTANTIATE_TEST_SUITE_P(
    Casos, RecusaDaBiblioteca,
    ::testing::Values(
        Caso{"OwnFolderNoSetting", [](const PastasDeBibliotecas&) {}, false, {}},
        Caso{"OwnFolderInsideTheSetting", [](const PastasDeBibliotecas&) {}, true, {}},
        Caso{"FileAnyoneMayWrite",
             [](const PastasDeBibliotecas& p) { mudaModo(p.biblioteca(u"confiaveis"_s), 0666); },
             false, u"pode ser alterado por qualquer usuário"_s},
        Caso{"FolderAnyoneMayWrite",
             [](const PastasDeBibliotecas& p) { mudaModo(p.pasta(u"confiaveis"_s), 0777); }, false,
             u"confiaveis pode ser alterada por qualquer usuário"_s},
        Caso{"FolderAnyoneMayWriteButStickyLikeTmp",
             [](const PastasDeBibliotecas& p) { mudaModo(p.pasta(u"confiaveis"_s), 01777); },
             false,
             {}},
        Caso{"FileOfAnotherUser",
             [](const PastasDeBibliotecas& p) {
                 // Only the owner changes; the group stays this process's.
                 mudaDono(p.biblioteca(u"confiaveis"_s), kNinguem, ::getegid());
             },
             false, u"pertence ao usuário nobody (65534)"_s},
        Caso{"FolderItsGroupMayWrite",
             [](const PastasDeBibliotecas& p) {
                 // This user keeps ownership, but the folder's group becomes 65534 and may write,
                 // so the reason names the group.
                 mudaDono(p.pasta(u"confiaveis"_s), ::geteuid(), kNinguem);
                 mudaModo(p.pasta(u"confiaveis"_s), 0770);
             },
             false, u"pelo grupo nogroup (65534)"_s},
        Caso{"OutsideTheSetting", [](const PastasDeBibliotecas&) {}, true,
             u"fora das pastas permitidas"_s,
             [](const PastasDeBibliotecas& p) {
                 return p.biblioteca(u"outra"_s);
             }},
        Caso{"LinkInsideTheSettingToAFileOutside",
             [](const PastasDeBibliotecas& p) {
                 QFile::link(p.biblioteca(u"outra"_s), p.pasta(u"confiaveis"_s) + u"/link.so"_s);
             },
             true, u"outra/libsat.so está fora das pastas permitidas"_s,
             [](const PastasDeBibliotecas& p) {
                 return p.pasta(u"confiaveis"_s) + u"/link.so"_s;
             }},
        Caso{"DotDotOutOfTheSetting", [](const PastasDeBibliotecas&) {}, true,
             u"fora das pastas permitidas"_s,
             [](const PastasDeBibliotecas& p) {
                 return p.pasta(u"confiaveis"_s) + u"/../outra/libsat.so"_s;
             }},
        Caso{"BareNameNoSetting",
             [](const PastasDeBibliotecas&) {},
             false,
             {},
             [](const PastasDeBibliotecas&) {
                 return u"libsat.so"_s;
             }},
        Caso{"BareNameWithTheSetting", [](const PastasDeBibliotecas&) {}, true,
             u"não diz a pasta"_s,
             [](const PastasDeBibliotecas&) {
                 return u"libsat.so"_s;
             }},
        Caso{"MissingFileIsLeftToTheLoader",
             [](const PastasDeBibliotecas&) {},
             true,
             {},
             [](const PastasDeBibliotecas& p) {
                 return p.pasta(u"confiaveis"_s) + u"/ausente.so"_s;
             }}),
    [](const testing::TestParamInfo<Caso>& info) { return std::string(info.param.nome); });

// The device's set-up refuses the library before the system loader opens it: the library's
// constructor, which would run as the service's user, never runs.
class BibliotecaNaConfiguracao : public ModuloComAparelho
{
protected:
    // The marking library creates this file when loaded; its existence proves the library's code
    // ran.
    QString marca() const { return base.arquivo(u"carregada"_s); }

    // Sets the marker variable only around the set-up and clears it afterwards, so no later load
    // writes a marker; returns the failure text falhaDe captures.
    QString setUpCom(const QString& aBiblioteca)
    {
        banco.executa(u"UPDATE TB_APARELHO_SAT SET CAMINHO_DLL = :CAMINHO WHERE ID = :ID"_s,
                      {{u"CAMINHO"_s, aBiblioteca}, {u"ID"_s, idDoAparelho}});
        qputenv("VORANTIS_MARCA_DE_CARGA", QFile::encodeName(marca()));
        QString falha = falhaDe([this] { modSat->doConfiguraSAT(kSerie); });
        qunsetenv("VORANTIS_MARCA_DE_CARGA");
        return falha;
    }

    PastasDeBibliotecas pastas;
};

TEST_F(BibliotecaNaConfiguracao, AWritableFolderIsRefusedBeforeTheLibraryRuns)
{
    // No allowed-folder setting is configured, yet a world-writable folder is still refused.
    mudaModo(pastas.pasta(u"confiaveis"_s), 0777);

    const QString falha = setUpCom(pastas.biblioteca(u"confiaveis"_s));

    EXPECT_TRUE(
        falha.startsWith(u"Biblioteca do Aparelho Série "_s + kSerie + u" recusada: a pasta "_s))
        << falha.toStdString();
    EXPECT_FALSE(QFile::exists(marca()));
}

TEST_F(BibliotecaNaConfiguracao, ALibraryOutsideTheSettingIsRefusedBeforeItRuns)
{
    configura(ChavesIni::kPastasBibliotecas, pastas.pasta(u"confiaveis"_s));

    const QString falha = setUpCom(pastas.biblioteca(u"outra"_s));

    EXPECT_TRUE(falha.contains(u"recusada: "_s) && falha.contains(u"fora das pastas permitidas"_s))
        << falha.toStdString();
    EXPECT_FALSE(QFile::exists(marca()));
}

TEST_F(BibliotecaNaConfiguracao, ATrustedLibraryIsLoaded)
{
    // Joined with the platform list separator and led by a folder that does not exist, so a later
    // entry must still be honoured.
    configura(ChavesIni::kPastasBibliotecas,
              u"/nenhuma"_s + QDir::listSeparator() + pastas.pasta(u"confiaveis"_s));

    const QString falha = setUpCom(pastas.biblioteca(u"confiaveis"_s));

    // The marking library has none of the device functions, so the set-up fails after loading.
    EXPECT_FALSE(falha.contains(u"recusad"_s)) << falha.toStdString();
    EXPECT_TRUE(QFile::exists(marca()));
}

// With isolation on, the configured host program goes through the same checks as a library; a
// world-writable one is refused with the full message.
TEST_F(BibliotecaNaConfiguracao, AHostProgramOthersMayChangeIsRefused)
{
    PastaDeTeste pastaDoHospedeiro{PastaDeTeste::Escrita::SoDoDono};
    const QString hospedeiro = pastaDoHospedeiro.arquivo(u"vorantis-sat-host"_s);
    QFile::copy(QString::fromUtf8(VORANTIS_MARCA_AO_CARREGAR), hospedeiro);
    mudaModo(hospedeiro, 0777);
    configura(ChavesIni::kIsolarAparelhos, u"1"_s);
    configura(ChavesIni::kHospedeiroAparelhos, hospedeiro);

    // The row keeps the emulator's own library, so only the host can be at fault.
    const QString falha = setUpCom(aparelho.caminhoBiblioteca());

    EXPECT_EQ(falha, u"Programa hospedeiro "_s + hospedeiro + u" recusado: o arquivo "_s +
                         hospedeiro + u" pode ser alterado por qualquer usuário"_s);
}
