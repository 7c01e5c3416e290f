/*
 * Shared set-up for the service tests. It writes a test configuration with a monitor interval of
 * 1, registers emulated devices both on disk and in TB_APARELHO_SAT, and queues coupons with plain
 * SQL in status 'A'. It also checks processing and lists the files under the base folder. Devices
 * live in a std::list, so each reference registraAparelho returns stays valid as more are added.
 */
#include "ServicoReal.h"

#include "config/HelperIni.h"

#include <QDirIterator>

using namespace Qt::StringLiterals;

void ServicoReal::SetUp()
{
    ConfiguracaoDeTeste().grava();
    configura(ChavesIni::kIntervaloMonitoramento, u"1"_s);
}

DispositivoEmulado& ServicoReal::registraAparelho(const QString& aSerie, int aAutorizacoes,
                                                  ConfiguracaoEmulador aConfiguracao)
{
    // The serial given overrides the configuration's, so the device folder, the emulator and the
    // row all carry the same one.
    aConfiguracao.numeroSerie = aSerie;
    DispositivoEmulado& aparelho =
        aparelhos.emplace_back(pastaDosAparelhos.arquivo(aSerie), aConfiguracao);
    // The row points at the emulated library and is inserted with status 'A'. AUTORIZACOES takes
    // the caller's starting count, which tests compare with after sales.
    banco.executa(u"INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, CAMINHO_DLL, CHAMADA_DLL, "
                  "CODIGO_ATIVACAO, VERSAO, STATUS, AUTORIZACOES) VALUES (:SERIE, :DLL, "
                  "'STDCALL', '12345678', '0,07', 'A', :AUTORIZACOES)"_s,
                  {{u"SERIE"_s, aSerie},
                   {u"DLL"_s, aparelho.caminhoBiblioteca()},
                   {u"AUTORIZACOES"_s, aAutorizacoes}});
    return aparelho;
}

qint32 ServicoReal::insere(const QString& aTipo, const QString& aVenda, const QString& aXml,
                           const QVariant& aSerie)
{
    const auto linhas = banco.consulta(
        u"INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, N_VENDA, NUMERO_CAIXA, "
        "XML_ENVIADO, NUMERO_SERIE_SAT) VALUES (:TIPO, 'A', :VENDA, 1, :XML, :SERIE) "
        "RETURNING ID"_s,
        {{u"TIPO"_s, aTipo}, {u"VENDA"_s, aVenda}, {u"XML"_s, aXml}, {u"SERIE"_s, aSerie}});
    // RETURNING ID gives the generated id of the new row in the same statement.
    return linhas.first().value(u"ID"_s).toInt();
}

bool ServicoReal::processado(qint32 aId)
{
    return banco.cupom(aId).value(u"STATUS_PROCESSAMENTO"_s) == u"P"_s;
}

bool ServicoReal::aguardaEscuta(Vorantisd& aServico)
{
    // The wake-up says it listens once its interest is registered on the server.
    return aServico.esperaAte([&] {
        // Only the most recent announcement line counts, so a later line that does not say it
        // listens makes the wait go on.
        return !aServico.avisosDaFila().isEmpty() &&
               aServico.avisosDaFila().last().startsWith(u"Avisos da fila ligados"_s);
    });
}

QStringList ServicoReal::arquivosSob(const QString& aPasta) const
{
    QStringList arquivos;
    QDirIterator it(base.arquivo(aPasta), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        arquivos << it.next();
    return arquivos;
}
