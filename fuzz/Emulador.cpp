/*
 * Builds, once per process, the emulated device that every fuzz target here shares, and checks
 * answers from it. The first call to pasta or chaveDaUltimaVenda runs the setup in aparelhagem,
 * and later calls return the same folder and key. Any setup step that fails ends the run through
 * ApoioFuzz::falha.
 */
#include "Emulador.h"

#include "Apoio.h"
#include "ArquivoIni.h"
#include "ChavesEmulador.h"
#include "ConfiguracaoEmulador.h"

#include <QDir>
#include <QFile>

namespace EmuladorFuzz
{

namespace
{

QByteArray amostra(const char* nome)
{
    QFile arquivo(QStringLiteral(VORANTIS_SAMPLES_DIR "/") + QLatin1StringView(nome));
    if (!arquivo.open(QIODevice::ReadOnly))
        ApoioFuzz::falha("missing sample", arquivo.fileName());
    return arquivo.readAll();
}

struct Aparelhagem {
    QString pasta;
    QString chave;
};

const Aparelhagem& aparelhagem()
{
    // A function-local static set by a lambda, so the setup runs only on first use and its result
    // is shared by all later calls.
    static const Aparelhagem pronta = [] {
        Aparelhagem a;
        a.pasta = ApoioFuzz::prepara() + QStringLiteral("/aparelho");
        QDir().mkpath(a.pasta);
        ArquivoIni ini;
        ConfiguracaoEmulador::pronta().escreve(ini);
        if (!ini.grava(a.pasta + u'/' + QLatin1StringView(ChavesEmulador::arquivoConfiguracao)))
            ApoioFuzz::falha("cannot write the device's settings");
        Aparelho aparelho(a.pasta);
        const Resposta venda =
            aparelho.enviarDadosVenda(1, QStringLiteral("12345678"), amostra("cfe.xml"));
        // Field 1 must read 06000 before the device state is saved; field 8 of the same answer
        // then holds the key of that sale.
        if (venda.campos.value(1) != QStringLiteral("06000"))
            ApoioFuzz::falha("the sample sale was not authorised", venda.texto());
        aparelho.salva();
        a.chave = venda.campos.value(8);
        return a;
    }();
    return pronta;
}

} // namespace

const QString& pasta()
{
    return aparelhagem().pasta;
}

const QString& chaveDaUltimaVenda()
{
    return aparelhagem().chave;
}

void confereSeparacao(const Resposta& resposta)
{
    const QString texto = resposta.texto();
    // A field holding '|' would add pieces to the split, so a count that differs from the fields
    // means the separator got into a field.
    if (texto.split(u'|').size() != resposta.campos.size())
        ApoioFuzz::falha("a field of the answer holds the separator", texto);
}

} // namespace EmuladorFuzz
