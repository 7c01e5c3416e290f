/*
 * Loads the emulator settings from an ini file and saves them back. le starts from a
 * default-constructed object and reads each key, using the member's own default when the key is
 * absent. escreve writes every key, defaults included, so loading and then saving fills in any
 * missing keys. pronta gives a preset with the contributor, software house and AC signature
 * already filled in.
 */
#include "ConfiguracaoEmulador.h"

#include "ArquivoIni.h"
#include "ChavesEmulador.h"

namespace
{

// The key constants are plain Latin-1 text, so they are converted the same way in every helper.
QString chave(const char* nome)
{
    return QString::fromLatin1(nome);
}

QString texto(const ArquivoIni& ini, const char* secao, const char* nome, const QString& padrao)
{
    return ini.valor(chave(secao), chave(nome), padrao);
}

int numero(const ArquivoIni& ini, const char* secao, const char* nome, int padrao)
{
    return ini.inteiro(chave(secao), chave(nome), padrao);
}

void grava(ArquivoIni& ini, const char* secao, const char* nome, const QString& valor)
{
    ini.define(chave(secao), chave(nome), valor);
}

} // namespace

ConfiguracaoEmulador ConfiguracaoEmulador::pronta()
{
    ConfiguracaoEmulador c;
    c.cnpjContribuinte = QStringLiteral("08723218000186");
    c.cnpjSoftwareHouse = QStringLiteral("16716114000172");
    c.assinaturaAC = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    return c;
}

ConfiguracaoEmulador ConfiguracaoEmulador::le(const ArquivoIni& ini)
{
    namespace K = ChavesEmulador;
    ConfiguracaoEmulador c;
    c.numeroSerie = texto(ini, K::secaoAparelho, K::numeroSerie, c.numeroSerie);
    c.codigoAtivacao = texto(ini, K::secaoAparelho, K::codigoAtivacao, c.codigoAtivacao);
    c.cnpjContribuinte = texto(ini, K::secaoAparelho, K::cnpjContribuinte, c.cnpjContribuinte);
    c.cnpjSoftwareHouse = texto(ini, K::secaoAparelho, K::cnpjSoftwareHouse, c.cnpjSoftwareHouse);
    c.assinaturaAC = texto(ini, K::secaoAparelho, K::assinaturaAC, c.assinaturaAC);
    c.uf = numero(ini, K::secaoAparelho, K::uf, c.uf);
    c.versaoLayout = texto(ini, K::secaoAparelho, K::versaoLayout, c.versaoLayout);
    c.ambiente = numero(ini, K::secaoAparelho, K::ambiente, c.ambiente);
    c.latenciaMs = numero(ini, K::secaoAparelho, K::latenciaMs, c.latenciaMs);
    // Read as text and parsed as 64-bit, since numero yields only int; a missing or unparseable
    // value becomes 0, and "-3600" becomes -3600.
    bool ok = false;
    const qint64 ajuste =
        texto(ini, K::secaoAparelho, K::ajusteRelogioS, QString()).toLongLong(&ok);
    c.ajusteRelogioS = ok ? ajuste : 0;
    // Any nonzero integer turns a switch on.
    c.estadoSemEspera = numero(ini, K::secaoAparelho, K::estadoSemEspera, 0) != 0;
    c.medirCpu = numero(ini, K::secaoAparelho, K::medirCpu, 0) != 0;
    c.sessoesGuardadas = numero(ini, K::secaoAparelho, K::sessoesGuardadas, c.sessoesGuardadas);

    c.ocupado = numero(ini, K::secaoFalhas, K::ocupado, 0) != 0;
    c.recusarVenda = numero(ini, K::secaoFalhas, K::recusarVenda, 0);
    c.codigoRejeicao = numero(ini, K::secaoFalhas, K::codigoRejeicao, 0);
    c.sessaoErradaUmaVez = numero(ini, K::secaoFalhas, K::sessaoErradaUmaVez, 0);
    c.ignorarComandoUmaVez = numero(ini, K::secaoFalhas, K::ignorarComandoUmaVez, 0);
    c.respostaLixo = numero(ini, K::secaoFalhas, K::respostaLixo, 0) != 0;
    c.semDeclaracaoXml = numero(ini, K::secaoFalhas, K::semDeclaracaoXml, 0) != 0;
    // Trimmed so that a value of only spaces counts as not set.
    c.respostaDanificada = texto(ini, K::secaoFalhas, K::respostaDanificada, QString()).trimmed();
    // The default count depends on the switch above: 1 when a damaged answer is configured, 0
    // otherwise. An explicit key overrides either default.
    c.respostaDanificadaVezes = numero(ini, K::secaoFalhas, K::respostaDanificadaVezes,
                                       c.respostaDanificada.isEmpty() ? 0 : 1);
    c.falharAposEmitir = numero(ini, K::secaoFalhas, K::falharAposEmitir, 0);
    c.falharNaConsultaDeSessao = numero(ini, K::secaoFalhas, K::falharNaConsultaDeSessao, 0);
    c.ocupadoNaConsultaDeSessao = numero(ini, K::secaoFalhas, K::ocupadoNaConsultaDeSessao, 0);
    c.recusarSessaoRecente = numero(ini, K::secaoFalhas, K::recusarSessaoRecente, 0) != 0;
    c.falharAntesDeEmitir = numero(ini, K::secaoFalhas, K::falharAntesDeEmitir, 0);
    c.travarAposEmitir = numero(ini, K::secaoFalhas, K::travarAposEmitir, 0);
    // Without the key, the freeze lasts 3600 seconds.
    c.travarPorS = numero(ini, K::secaoFalhas, K::travarPorS, 3600);
    return c;
}

// Booleans are written as 1 or 0, the form le reads back as nonzero or zero.
void ConfiguracaoEmulador::escreve(ArquivoIni& ini) const
{
    namespace K = ChavesEmulador;
    grava(ini, K::secaoAparelho, K::numeroSerie, numeroSerie);
    grava(ini, K::secaoAparelho, K::codigoAtivacao, codigoAtivacao);
    grava(ini, K::secaoAparelho, K::cnpjContribuinte, cnpjContribuinte);
    grava(ini, K::secaoAparelho, K::cnpjSoftwareHouse, cnpjSoftwareHouse);
    grava(ini, K::secaoAparelho, K::assinaturaAC, assinaturaAC);
    grava(ini, K::secaoAparelho, K::uf, QString::number(uf));
    grava(ini, K::secaoAparelho, K::versaoLayout, versaoLayout);
    grava(ini, K::secaoAparelho, K::ambiente, QString::number(ambiente));
    grava(ini, K::secaoAparelho, K::latenciaMs, QString::number(latenciaMs));
    grava(ini, K::secaoAparelho, K::ajusteRelogioS, QString::number(ajusteRelogioS));
    grava(ini, K::secaoAparelho, K::estadoSemEspera, QString::number(estadoSemEspera ? 1 : 0));
    grava(ini, K::secaoAparelho, K::medirCpu, QString::number(medirCpu ? 1 : 0));
    grava(ini, K::secaoAparelho, K::sessoesGuardadas, QString::number(sessoesGuardadas));

    grava(ini, K::secaoFalhas, K::ocupado, QString::number(ocupado ? 1 : 0));
    // Padded to five digits, so 6010 is written as "06010" and 0 as "00000".
    grava(ini, K::secaoFalhas, K::recusarVenda,
          QStringLiteral("%1").arg(recusarVenda, 5, 10, QLatin1Char('0')));
    grava(ini, K::secaoFalhas, K::codigoRejeicao, QString::number(codigoRejeicao));
    grava(ini, K::secaoFalhas, K::sessaoErradaUmaVez, QString::number(sessaoErradaUmaVez));
    grava(ini, K::secaoFalhas, K::ignorarComandoUmaVez, QString::number(ignorarComandoUmaVez));
    grava(ini, K::secaoFalhas, K::respostaLixo, QString::number(respostaLixo ? 1 : 0));
    grava(ini, K::secaoFalhas, K::semDeclaracaoXml, QString::number(semDeclaracaoXml ? 1 : 0));
    grava(ini, K::secaoFalhas, K::respostaDanificada, respostaDanificada);
    grava(ini, K::secaoFalhas, K::respostaDanificadaVezes,
          QString::number(respostaDanificadaVezes));
    grava(ini, K::secaoFalhas, K::falharAposEmitir, QString::number(falharAposEmitir));
    grava(ini, K::secaoFalhas, K::falharNaConsultaDeSessao,
          QString::number(falharNaConsultaDeSessao));
    grava(ini, K::secaoFalhas, K::ocupadoNaConsultaDeSessao,
          QString::number(ocupadoNaConsultaDeSessao));
    grava(ini, K::secaoFalhas, K::recusarSessaoRecente,
          QString::number(recusarSessaoRecente ? 1 : 0));
    grava(ini, K::secaoFalhas, K::falharAntesDeEmitir, QString::number(falharAntesDeEmitir));
    grava(ini, K::secaoFalhas, K::travarAposEmitir, QString::number(travarAposEmitir));
    grava(ini, K::secaoFalhas, K::travarPorS, QString::number(travarPorS));
}
