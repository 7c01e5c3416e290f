// The settings file as the program reads and writes it: any bytes on disk must read without a
// crash, and a value written must read back as written.
#include "Apoio.h"
#include "config/HelperIni.h"
#include "config/IniFile.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    // The program reads Config.ini from its working folder, so the fuzzer works there too; the
    // corpus is named by absolute path (scripts/fuzz).
    static const QString pasta = [] {
        const QString base = ApoioFuzz::prepara();
        QDir::setCurrent(base);
        return base;
    }();
    const QString caminho = pasta + QStringLiteral("/Config.ini");
    {
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ApoioFuzz::falha("cannot write Config.ini");
        arquivo.write(ApoioFuzz::bytes(dados, tamanho));
    }
    const QString& secao = ChavesIni::kSecaoConfiguracao;
    THelperIni::doLeInteger(secao, ChavesIni::kIntervaloMonitoramento, 3);
    THelperIni::doLeBoolean(secao, ChavesIni::kIniciarAutomaticamente, false);
    THelperIni::doLeString(secao, ChavesIni::kAssinatura, QString());
    THelperIni::doLeString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase, QString());

    const QString valor = QStringLiteral("16716114000172");
    try {
        THelperIni::doGravaString(secao, ChavesIni::kCnpjSw, valor);
    } catch (const std::exception&) {
        return 0;
    }
    const QString lido = THelperIni::doLeString(secao, ChavesIni::kCnpjSw, QString());
    if (lido != valor)
        ApoioFuzz::falha("a value written does not read back", lido);
    return 0;
}
