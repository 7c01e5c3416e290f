#include "ComandosFixture.h"

#include "config/HelperIni.h"

#include <QApplication>
#include <QCursor>

using namespace Qt::StringLiterals;

const QString ComandosComAparelho::kSerie = u"900004019"_s;

ComandosComAparelho::ComandosComAparelho()
    : ComandosComAparelho(ConfiguracaoEmulador::pronta())
{
}

ComandosComAparelho::ComandosComAparelho(const ConfiguracaoEmulador& aEmulador)
    : aparelho(pastaDosAparelhos.arquivo(u"aparelho"_s), aEmulador)
{
    configura(ChavesIni::kCnpjSw, u"16716114000172"_s);
    configura(ChavesIni::kCnpjEstabelecimento, u"08723218000186"_s);
    configura(ChavesIni::kIeEstabelecimento, u"149626224113"_s);
    configura(ChavesIni::kRegimeTributario, u"0"_s);
    configura(ChavesIni::kAssinatura, u"SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"_s);

    AparelhoDeTeste linha;
    linha.numeroSerie = kSerie;
    linha.caminhoDll = aparelho.caminhoBiblioteca();
    linha.chamadaDll = u"STDCALL"_s;
    linha.codigoAtivacao = u"12345678"_s;
    linha.versao = u"0,07"_s;
    idDoAparelho = banco.insereAparelho(linha);

    modulo = std::make_unique<Tdm>();
    modulo->DataModuleCreate();
    sat = std::make_unique<TdmSAT>(*modulo);
    turno.emplace(modulo->uso());

    auto codigoDoModulo = sat->satDriver.OnGetcodigoDeAtivacao;
    sat->satDriver.OnGetcodigoDeAtivacao = [this, codigoDoModulo](QByteArray& Chave) {
        const QCursor* cursor = QApplication::overrideCursor();
        cursoresNasChamadas << (cursor ? cursor->shape() : Qt::ArrowCursor);
        codigoDoModulo(Chave);
    };
    comandos =
        std::make_unique<TComandosAparelho>(nullptr, *sat, [this] { return testeEmAndamento; });
}

ComandosComAparelho::~ComandosComAparelho()
{
    comandos.reset();
    turno.reset();
    sat.reset();
    modulo.reset();
}

QStringList ComandosComAparelho::chamadasAoAparelho(const QString& aFuncao) const
{
    QStringList linhas;
    for (const QString& linha : aparelho.linhasDoLog()) {
        if (linha.contains(u'|' + aFuncao + u'('))
            linhas << linha;
    }
    return linhas;
}

QStringList ComandosComAparelho::funcoesChamadas() const
{
    QStringList funcoes;
    for (const QString& linha : aparelho.linhasDoLog()) {
        const QString texto = linha.section(u'|', 3);
        funcoes << texto.left(texto.indexOf(u'('));
    }
    return funcoes;
}

void ComandosComAparelho::configura(const QString& aChave, const QString& aValor)
{
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, aChave, aValor);
}

void ComandosComAparelho::removeConfiguracao(const QString& aChave) const
{
    QByteArrayList linhas = diretorio.leConfig().split('\n');
    const QByteArray prefixo = aChave.toLatin1() + '=';
    linhas.removeIf([&prefixo](const QByteArray& linha) { return linha.startsWith(prefixo); });
    diretorio.escreveConfig(linhas.join('\n'));
}

ComandosComAparelhoNovo::ComandosComAparelhoNovo()
    : ComandosComAparelho(ConfiguracaoEmulador())
{
}
