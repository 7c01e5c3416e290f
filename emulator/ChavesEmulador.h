/*
 * Names the emulated device's files and the sections and keys of its settings file in one place.
 * ConfiguracaoEmulador reads and writes with these same constants, so both directions always use
 * the same spelling. Renaming a key here means existing settings files no longer match it, and
 * that setting falls back to its default when read.
 */
#pragma once

// Names of the emulated device's files and of the keys of its settings file.
namespace ChavesEmulador
{

// Plain file names with no folder; each is the name of one of the emulated device's files.
inline constexpr const char* arquivoConfiguracao = "emulador.ini";
inline constexpr const char* arquivoEstado = "emulador.estado";
inline constexpr const char* arquivoLog = "emulador.log";
inline constexpr const char* arquivoCpu = "emulador.cpu";
inline constexpr const char* arquivoOcupado = "emulador.ocupado";

// Keys in this section describe the device and its behaviour: identity, activation, link to the
// AC, UF, layout, environment, latency, clock offset, and how many sessions are kept.
inline constexpr const char* secaoAparelho = "APARELHO";
inline constexpr const char* numeroSerie = "NUMERO_SERIE";
inline constexpr const char* codigoAtivacao = "CODIGO_ATIVACAO";
inline constexpr const char* cnpjContribuinte = "CNPJ_CONTRIBUINTE";
inline constexpr const char* cnpjSoftwareHouse = "CNPJ_SOFTWARE_HOUSE";
inline constexpr const char* assinaturaAC = "ASSINATURA_AC";
inline constexpr const char* uf = "UF";
inline constexpr const char* versaoLayout = "VERSAO_LAYOUT";
inline constexpr const char* ambiente = "AMBIENTE";
inline constexpr const char* latenciaMs = "LATENCIA_MS";
inline constexpr const char* ajusteRelogioS = "AJUSTE_RELOGIO_S";
inline constexpr const char* estadoSemEspera = "ESTADO_SEM_ESPERA";
inline constexpr const char* medirCpu = "MEDIR_CPU";
inline constexpr const char* sessoesGuardadas = "SESSOES_GUARDADAS";

// Keys in this section are the fault switches. When absent they read as 0 or off, except
// TRAVAR_POR_S, which defaults to 3600, and RESPOSTA_DANIFICADA_VEZES, which defaults to 1 when
// RESPOSTA_DANIFICADA is set.
inline constexpr const char* secaoFalhas = "FALHAS";
inline constexpr const char* ocupado = "OCUPADO";
inline constexpr const char* recusarVenda = "RECUSAR_VENDA";
inline constexpr const char* codigoRejeicao = "CODIGO_REJEICAO";
inline constexpr const char* sessaoErradaUmaVez = "SESSAO_ERRADA_UMA_VEZ";
inline constexpr const char* ignorarComandoUmaVez = "IGNORAR_COMANDO_UMA_VEZ";
inline constexpr const char* respostaLixo = "RESPOSTA_LIXO";
inline constexpr const char* semDeclaracaoXml = "SEM_DECLARACAO_XML";
inline constexpr const char* respostaDanificada = "RESPOSTA_DANIFICADA";
inline constexpr const char* respostaDanificadaVezes = "RESPOSTA_DANIFICADA_VEZES";
inline constexpr const char* falharAposEmitir = "FALHAR_APOS_EMITIR";
inline constexpr const char* falharNaConsultaDeSessao = "FALHAR_NA_CONSULTA_DE_SESSAO";
inline constexpr const char* ocupadoNaConsultaDeSessao = "OCUPADO_NA_CONSULTA_DE_SESSAO";
inline constexpr const char* recusarSessaoRecente = "RECUSAR_SESSAO_RECENTE";
inline constexpr const char* falharAntesDeEmitir = "FALHAR_ANTES_DE_EMITIR";
inline constexpr const char* travarAposEmitir = "TRAVAR_APOS_EMITIR";
inline constexpr const char* travarPorS = "TRAVAR_POR_S";

} // namespace ChavesEmulador
