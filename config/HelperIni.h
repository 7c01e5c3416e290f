#pragma once

#include <QString>

// Every read and write of the settings file "Config.ini". Each call opens the file, handles one
// value and closes it again: nothing is cached. AFile empty means "Config.ini"; either way the
// name is taken relative to the process's current working directory at the moment of the call.
class THelperIni final
{
public:
    THelperIni() = delete;

    static bool doLeBoolean(const QString& ASecao, const QString& ACampo, bool APadrao,
                            const QString& AFile = {});
    static QString doLeString(const QString& ASecao, const QString& ACampo, const QString& APadrao,
                              const QString& AFile = {});
    static qint32 doLeInteger(const QString& ASecao, const QString& ACampo, qint32 APadrao,
                              const QString& AFile = {});

    // Writes throw EVorantis "Unable to write to <full path>" when the platform refuses them.
    static void doGravaInteger(const QString& ASecao, const QString& ACampo, qint32 AValor,
                               const QString& AFile = {});
    static void doGravaBoolean(const QString& ASecao, const QString& ACampo, bool AValor,
                               const QString& AFile = {});
    static void doGravaString(const QString& ASecao, const QString& ACampo, const QString& AValor,
                              const QString& AFile = {});

    // The full path that a call with this AFile uses right now.
    static QString caminhoDoArquivo(const QString& AFile = {});
};

// Sections and keys of the settings file.
namespace ChavesIni
{

inline const QString kSecaoConfiguracao = QStringLiteral("CONFIGURACAO");
inline const QString kSecaoConexao = QStringLiteral("CONEXAO");

inline const QString kIniciarAutomaticamente = QStringLiteral("INICIAR_AUTOMATICAMENTE");
inline const QString kIntervaloMonitoramento = QStringLiteral("INTERVALO_MONITORAMENTO");
inline const QString kQtdeTentativas = QStringLiteral("QTDE_TENTATIVAS");
inline const QString kCnpjSw = QStringLiteral("CNPJ_SW");
inline const QString kCnpjEstabelecimento = QStringLiteral("CNPJ_ESTABELECIMENTO");
inline const QString kIeEstabelecimento = QStringLiteral("IE_ESTABELECIMENTO");
inline const QString kRegimeTributario = QStringLiteral("REGIME_TRIBUTARIO");
inline const QString kAssinatura = QStringLiteral("ASSINATURA");
inline const QString kDatabase = QStringLiteral("DATABASE");
inline const QString kIsolarAparelhos = QStringLiteral("ISOLAR_APARELHOS");
inline const QString kTempoLimiteAparelho = QStringLiteral("TEMPO_LIMITE_APARELHO");
inline const QString kHospedeiroAparelhos = QStringLiteral("HOSPEDEIRO_APARELHOS");
inline const QString kPastasBibliotecas = QStringLiteral("PASTAS_BIBLIOTECAS");
inline const QString kAparelhos = QStringLiteral("APARELHOS");
inline const QString kAparelhosEmParalelo = QStringLiteral("APARELHOS_EM_PARALELO");

// The software house CNPJ that the dialog and the device commands fall back to.
inline const QString kCnpjSwPadrao = QStringLiteral("39061528400040");

} // namespace ChavesIni
