/*
 * Exports the C entry points of the emulated SAT device. Each one turns its arguments into log
 * texts and hands atende a function id, the session number and a lambda that calls the matching
 * Aparelho method. The lambdas capture the raw C arguments by reference and convert them only if
 * and when atende runs them. Activation codes, current and new, reach the log only as asterisks.
 * Text arguments are decoded by texto, while the XML documents of sales and cancellations pass
 * through documento as raw bytes.
 */
#include "Aparelho.h"
#include "Atendimento.h"
#include "LogAparelho.h"

#include <QStringDecoder>
#include <cstring>

// Windows takes the exported names from satemulador.def, undecorated.
#ifdef _WIN32
#define SAT_EXPORTA extern "C"
#else
// On other platforms the attribute keeps these names exported even when the library is built with
// hidden symbol visibility, and extern "C" keeps them undecorated on both.
#define SAT_EXPORTA extern "C" __attribute__((visibility("default")))
#endif

namespace
{

// Text arguments arrive as 8-bit text: UTF-8 when they are valid UTF-8, else Windows-1252.
QString texto(const char* argumento)
{
    // A null pointer gives an empty QString, so the device cannot tell null from an empty text;
    // the log helpers below check for null themselves so they can write (nulo).
    if (!argumento)
        return QString();
    // The length comes from strlen, so the argument must end in a zero byte, and an embedded zero
    // byte cuts it short.
    const QByteArrayView bytes(argumento, qsizetype(std::strlen(argumento)));
    // The whole buffer is decoded in one stateless call, so hasError reports an invalid sequence
    // anywhere in it. For example, "ação" in Windows-1252 has byte E7 followed by E3, which is not
    // a valid UTF-8 sequence, so it takes the fallback. Pure ASCII decodes the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString resultado = utf8(bytes);
    if (!utf8.hasError())
        return resultado;
    // When the Qt build cannot decode Windows-1252 by name, the decoder is invalid and Latin-1 is
    // used instead; the two differ only in bytes 0x80 to 0x9F.
    QStringDecoder cp1252("windows-1252");
    return cp1252.isValid() ? QString(cp1252(bytes)) : QString::fromLatin1(bytes);
}

// Sale and cancellation documents stay as the bytes received, undecoded, for the Aparelho methods
// to read; null gives an empty array.
QByteArray documento(const char* argumento)
{
    return argumento ? QByteArray(argumento) : QByteArray();
}

// The logged value is decoded the same way as the value the device receives, with (nulo) marking a
// null pointer.
QString arg(const char* nome, const char* valor)
{
    return LogAparelho::argumento(QString::fromLatin1(nome),
                                  valor ? texto(valor) : QStringLiteral("(nulo)"));
}

// Integer arguments are logged as plain decimal numbers, so a cUF of 35 appears as "35".
QString arg(const char* nome, int valor)
{
    return LogAparelho::argumento(QString::fromLatin1(nome), QString::number(valor));
}

// Activation codes go to the log masked.
QString mascarado(const char* nome, const char* valor)
{
    // Builds name=value itself rather than through LogAparelho::argumento, writing one asterisk
    // per byte. A 10-character ASCII code gives ten asterisks, and a code with multibyte UTF-8
    // characters shows more asterisks than characters. Only the length is revealed.
    return QString::fromLatin1(nome) + QLatin1Char('=') +
           (valor ? QString(qsizetype(std::strlen(valor)), QLatin1Char('*'))
                  : QStringLiteral("(nulo)"));
}

// Every export that takes the current activation code logs it under the name codigoDeAtivacao
// through this helper.
QString codigo(const char* valor)
{
    return mascarado("codigoDeAtivacao", valor);
}

} // namespace

// subComando and cUF reach the device unchanged as integers, while the code and CNPJ are decoded
// as text.
SAT_EXPORTA const char* AtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao,
                                  const char* CNPJ, int cUF)
{
    return atende(Funcao::AtivarSAT, numeroSessao,
                  {arg("numeroSessao", numeroSessao), arg("subComando", subComando),
                   codigo(codigoDeAtivacao), arg("CNPJ", CNPJ), arg("cUF", cUF)},
                  [&](Aparelho& a) {
                      return a.ativarSAT(numeroSessao, subComando, texto(codigoDeAtivacao),
                                         texto(CNPJ), cUF);
                  });
}

SAT_EXPORTA const char* ComunicarCertificadoICPBRASIL(int numeroSessao,
                                                      const char* codigoDeAtivacao,
                                                      const char* certificado)
{
    return atende(
        Funcao::ComunicarCertificadoICPBRASIL, numeroSessao,
        {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao),
         arg("certificado", certificado)},
        [&](Aparelho& a) { return a.comunicarCertificado(numeroSessao, texto(codigoDeAtivacao)); });
}

// The sale XML goes to the device as raw bytes, but its log copy is decoded as text, so the log
// still reads correctly when the bytes are Windows-1252.
SAT_EXPORTA const char* EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao,
                                         const char* dadosVenda)
{
    return atende(Funcao::EnviarDadosVenda, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao),
                   arg("dadosVenda", dadosVenda)},
                  [&](Aparelho& a) {
                      return a.enviarDadosVenda(numeroSessao, texto(codigoDeAtivacao),
                                                documento(dadosVenda));
                  });
}

// The key is decoded as text and the cancellation document is kept as bytes; a null key reaches
// the device as an empty string.
SAT_EXPORTA const char* CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao,
                                            const char* chave, const char* dadosCancelamento)
{
    return atende(Funcao::CancelarUltimaVenda, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao), arg("chave", chave),
                   arg("dadosCancelamento", dadosCancelamento)},
                  [&](Aparelho& a) {
                      return a.cancelarUltimaVenda(numeroSessao, texto(codigoDeAtivacao),
                                                   texto(chave), documento(dadosCancelamento));
                  });
}

// The only export without an activation code, so the session number is its single logged argument.
SAT_EXPORTA const char* ConsultarSAT(int numeroSessao)
{
    return atende(Funcao::ConsultarSAT, numeroSessao, {arg("numeroSessao", numeroSessao)},
                  [&](Aparelho& a) { return a.consultarSAT(numeroSessao); });
}

// Takes the same arguments as EnviarDadosVenda, and the sale document likewise reaches the device
// as bytes.
SAT_EXPORTA const char* TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao,
                                     const char* dadosVenda)
{
    return atende(Funcao::TesteFimAFim, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao),
                   arg("dadosVenda", dadosVenda)},
                  [&](Aparelho& a) {
                      return a.testeFimAFim(numeroSessao, texto(codigoDeAtivacao),
                                            documento(dadosVenda));
                  });
}

SAT_EXPORTA const char* ConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao)
{
    return atende(Funcao::ConsultarStatusOperacional, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao)}, [&](Aparelho& a) {
                      return a.consultarStatusOperacional(numeroSessao, texto(codigoDeAtivacao));
                  });
}

// cNumeroDeSessao, the session asked about, is logged and passed apart from numeroSessao, which
// numbers this call itself.
SAT_EXPORTA const char* ConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao,
                                              int cNumeroDeSessao)
{
    return atende(Funcao::ConsultarNumeroSessao, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao),
                   arg("cNumeroDeSessao", cNumeroDeSessao)},
                  [&](Aparelho& a) {
                      return a.consultarNumeroSessao(numeroSessao, texto(codigoDeAtivacao),
                                                     cNumeroDeSessao);
                  });
}

SAT_EXPORTA const char* ConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao,
                                                  const char* dadosConfiguracao)
{
    return atende(Funcao::ConfigurarInterfaceDeRede, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao),
                   arg("dadosConfiguracao", dadosConfiguracao)},
                  [&](Aparelho& a) {
                      return a.configurarInterfaceDeRede(numeroSessao, texto(codigoDeAtivacao));
                  });
}

// CNPJvalue and assinaturaCNPJs both reach the device decoded as text.
SAT_EXPORTA const char* AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao,
                                           const char* CNPJvalue, const char* assinaturaCNPJs)
{
    return atende(Funcao::AssociarAssinatura, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao),
                   arg("CNPJvalue", CNPJvalue), arg("assinaturaCNPJs", assinaturaCNPJs)},
                  [&](Aparelho& a) {
                      return a.associarAssinatura(numeroSessao, texto(codigoDeAtivacao),
                                                  texto(CNPJvalue), texto(assinaturaCNPJs));
                  });
}

SAT_EXPORTA const char* AtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    return atende(Funcao::AtualizarSoftwareSAT, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao)}, [&](Aparelho& a) {
                      return a.atualizarSoftwareSAT(numeroSessao, texto(codigoDeAtivacao));
                  });
}

SAT_EXPORTA const char* ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao)
{
    return atende(Funcao::ExtrairLogs, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao)}, [&](Aparelho& a) {
                      return a.extrairLogs(numeroSessao, texto(codigoDeAtivacao));
                  });
}

SAT_EXPORTA const char* BloquearSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    return atende(Funcao::BloquearSAT, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao)}, [&](Aparelho& a) {
                      return a.bloquearSAT(numeroSessao, texto(codigoDeAtivacao));
                  });
}

SAT_EXPORTA const char* DesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    return atende(Funcao::DesbloquearSAT, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao)}, [&](Aparelho& a) {
                      return a.desbloquearSAT(numeroSessao, texto(codigoDeAtivacao));
                  });
}

// Both new codes are masked in the log like the current one, yet reach the device decoded in full;
// opcao passes through as an integer.
SAT_EXPORTA const char* TrocarCodigoDeAtivacao(int numeroSessao, const char* codigoDeAtivacao,
                                               int opcao, const char* novoCodigo,
                                               const char* confNovoCodigo)
{
    return atende(Funcao::TrocarCodigoDeAtivacao, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao), arg("opcao", opcao),
                   mascarado("novoCodigo", novoCodigo),
                   mascarado("confNovoCodigo", confNovoCodigo)},
                  [&](Aparelho& a) {
                      return a.trocarCodigoDeAtivacao(numeroSessao, texto(codigoDeAtivacao), opcao,
                                                      texto(novoCodigo), texto(confNovoCodigo));
                  });
}

#ifndef SATEMULADOR_SEM_ULTIMA_SESSAO_FISCAL
// Defining SATEMULADOR_SEM_ULTIMA_SESSAO_FISCAL at build time leaves this function out of the
// library.
SAT_EXPORTA const char* ConsultarUltimaSessaoFiscal(int numeroSessao, const char* codigoDeAtivacao)
{
    return atende(Funcao::ConsultarUltimaSessaoFiscal, numeroSessao,
                  {arg("numeroSessao", numeroSessao), codigo(codigoDeAtivacao)}, [&](Aparelho& a) {
                      return a.consultarUltimaSessaoFiscal(numeroSessao, texto(codigoDeAtivacao));
                  });
}
#endif
