/*
 * Writes the test settings into section CONFIGURACAO key by key through THelperIni, and takes a
 * key out by rewriting the settings file's raw text line by line.
 */
#include "support/Configuracao.h"

#include "config/HelperIni.h"
#include "support/Ambiente.h"

#include <QByteArrayList>

void ConfiguracaoDeTeste::grava() const
{
    configura(ChavesIni::kCnpjSw, cnpjSw);
    configura(ChavesIni::kCnpjEstabelecimento, cnpjEstabelecimento);
    configura(ChavesIni::kIeEstabelecimento, ieEstabelecimento);
    // Only a null regime is skipped; an empty one passes this test and is written as an empty
    // value.
    if (!regimeTributario.isNull())
        configura(ChavesIni::kRegimeTributario, regimeTributario);
    configura(ChavesIni::kAssinatura, assinatura);
}

void configura(const QString& aChave, const QString& aValor)
{
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, aChave, aValor);
}

void removeConfiguracao(const DiretorioDeTrabalho& aDiretorio, const QString& aChave)
{
    QByteArrayList linhas = aDiretorio.leConfig().split('\n');
    // Matching "KEY=" at a line's start keeps a longer key such as XY when X is removed; a line
    // with spaces before the key or around '=' is not removed.
    const QByteArray prefixo = aChave.toLatin1() + '=';
    linhas.removeIf([&prefixo](const QByteArray& linha) { return linha.startsWith(prefixo); });
    aDiretorio.escreveConfig(linhas.join('\n'));
}
