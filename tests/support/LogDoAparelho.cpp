/*
 * Reads what emulated devices and the driver leave behind: the device's log lines, filtered or
 * reduced to function names, the document count from the device's JSON state file, and a driver
 * log split into entries at each time stamp.
 */
#include "support/LogDoAparelho.h"

#include "common/CodePage.h"
#include "support/Ambiente.h"
#include "support/emulador/DispositivoEmulado.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QStringList chamadasAoAparelho(const DispositivoEmulado& aAparelho, const QString& aFuncao)
{
    QStringList linhas;
    for (const QString& linha : aAparelho.linhasDoLog()) {
        // Matching "|Name(" rather than the bare name keeps a function whose name merely contains
        // aFuncao from counting.
        if (linha.contains(u'|' + aFuncao + u'('))
            linhas << linha;
    }
    return linhas;
}

int chamadas(const DispositivoEmulado& aAparelho, const QString& aFuncao)
{
    return static_cast<int>(chamadasAoAparelho(aAparelho, aFuncao).size());
}

QStringList funcoesChamadas(const DispositivoEmulado& aAparelho)
{
    QStringList funcoes;
    for (const QString& linha : aAparelho.linhasDoLog()) {
        // Takes the text after the third '|' and cuts it at '(': a|b|c|EnviarDadosVenda(2, ...)
        // gives EnviarDadosVenda, and a line without '(' gives its whole tail.
        const QString texto = linha.section(u'|', 3);
        funcoes << texto.left(texto.indexOf(u'('));
    }
    return funcoes;
}

int cuponsEmitidos(const DispositivoEmulado& aAparelho)
{
    QFile estado(aAparelho.arquivoEstado());
    if (!estado.open(QIODevice::ReadOnly))
        return 0;
    const QJsonObject raiz = QJsonDocument::fromJson(estado.readAll()).object();
    // proximoNCFe is the next number to issue, so 1, also the default when the key is missing,
    // gives 0 documents.
    return raiz.value(u"proximoNCFe"_s).toInt(1) - 1;
}

QStringList entradasDoLog(const QString& aArquivo)
{
    static const QRegularExpression inicio(
        u"^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - "_s,
        QRegularExpression::MultilineOption);
    const QString texto = CodePage::deCp1252(conteudoDoArquivo(aArquivo));
    QStringList entradas;
    QRegularExpressionMatchIterator it = inicio.globalMatch(texto);
    qsizetype fimAnterior = -1;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (fimAnterior >= 0)
            entradas << texto.mid(fimAnterior, m.capturedStart() - fimAnterior).chopped(2);
        fimAnterior = m.capturedEnd();
    }
    if (fimAnterior >= 0)
        entradas << texto.mid(fimAnterior).chopped(2);
    return entradas;
}
