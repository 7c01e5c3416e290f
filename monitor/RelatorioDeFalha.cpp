/*
 * Builds and writes crash reports. descreve gives an exception's type and message, and
 * pilhaDeChamadas numbers the stack frames. monta joins them with version, time and thread into
 * one text and passes it through semSegredos. grava then stores that text as a new file under
 * CrashReports. Registered secrets sit in one list shared by all callers and guarded by a mutex.
 */
#include "monitor/RelatorioDeFalha.h"

#include "common/Erro.h"
#include "common/PastaBase.h"
#include "common/Relogio.h"
#include "config/HelperIni.h"
#include "platform/PilhaDeChamadas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QThread>
#include <algorithm>

namespace RelatorioDeFalha
{

namespace
{

const QString kOculto = QStringLiteral("********");

QMutex g_trava;
QStringList g_segredos;

QString tipoDaExcecaoAtual()
{
    // Meaningful only while an exception is being handled; an empty name becomes "desconhecido".
    const std::string tipo = PilhaDeChamadas::tipoDaExcecaoAtual();
    return tipo.empty() ? QStringLiteral("desconhecido") : QString::fromStdString(tipo);
}

bool nomeDeSenha(const QString& aChave)
{
    const QString chave = aChave.toUpper();
    return chave.contains(QStringLiteral("SENHA")) || chave.contains(QStringLiteral("PASSWORD"));
}

// Values of password keys in the settings file, whatever their section.
QStringList senhasDoArquivoDeConfiguracao()
{
    QFile arquivo(THelperIni::caminhoDoArquivo());
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    QStringList senhas;
    const QList<QByteArray> linhas = arquivo.readAll().split('\n');
    for (const QByteArray& linha : linhas) {
        // A line without "=" or starting with it is skipped; the key is whatever precedes the
        // first "=".
        const qsizetype igual = linha.indexOf('=');
        if (igual <= 0)
            continue;
        const QString chave = QString::fromLatin1(linha.left(igual)).trimmed();
        if (!nomeDeSenha(chave))
            continue;
        const QByteArray valor = linha.mid(igual + 1).trimmed();
        if (!valor.isEmpty()) {
            // Both decodings are kept, so a password with non-ASCII bytes is matched whichever way
            // the report's text was decoded.
            senhas.append(QString::fromUtf8(valor));
            senhas.append(QString::fromLatin1(valor));
        }
    }
    return senhas;
}

QString nomeDaThread()
{
    QThread* atual = QThread::currentThread();
    QString nome = atual->objectName();
    // The main thread is always called "principal"; the numeric id tells apart threads with the
    // same name.
    if (QCoreApplication::instance() && atual == QCoreApplication::instance()->thread())
        nome = QStringLiteral("principal");
    if (nome.isEmpty())
        nome = QStringLiteral("sem nome");
    return QStringLiteral("%1 (%2)").arg(
        nome, QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId())));
}

} // namespace

TFalha descreve(std::exception_ptr aFalha)
{
    if (!aFalha)
        return {QStringLiteral("nenhum"), QString()};
    try {
        // Rethrown so that the handler can read the type; an exception not derived from
        // std::exception gets an empty message.
        std::rethrow_exception(aFalha);
    } catch (const std::exception& e) {
        return {tipoDaExcecaoAtual(), mensagemDe(e)};
    } catch (...) {
        return {tipoDaExcecaoAtual(), QString()};
    }
}

QString pilhaDeChamadas()
{
    QStringList linhas;
    for (const std::string& quadro : PilhaDeChamadas::daThreadAtual())
        linhas.append(
            QStringLiteral("#%1 %2").arg(linhas.size()).arg(QString::fromLocal8Bit(quadro)));
    return linhas.join(QLatin1Char('\n'));
}

QString monta(const TFalha& aFalha, const QString& aOrigem, const QString& aPilha)
{
    const QDateTime agora = Relogio::agora();
    QStringList texto;
    texto << QStringLiteral("Relatório de falha do Vorantis")
          << QStringLiteral("Versão: ") + QStringLiteral(VORANTIS_VERSION)
          << QStringLiteral("Data: ") + agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"))
          << QStringLiteral("Thread: ") + nomeDaThread() << QStringLiteral("Origem: ") + aOrigem
          << QStringLiteral("Tipo da exceção: ") + aFalha.tipo << QStringLiteral("Mensagem:")
          << aFalha.mensagem << QString() << QStringLiteral("Pilha de chamadas:")
          << (aPilha.isEmpty() ? QStringLiteral("(não disponível nesta plataforma)") : aPilha);
    // The masking covers the whole joined text, so a secret inside the origin or the message is
    // hidden too.
    return semSegredos(texto.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

QString grava(const QString& aTexto)
{
    const QString pasta = PastaBase::sob({QStringLiteral("CrashReports")});
    if (!QDir().mkpath(pasta))
        return {};
    const QString base = QStringLiteral("falha-%1-%2")
                             .arg(Relogio::agora().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
                             .arg(QCoreApplication::applicationPid());
    QString caminho = QDir(pasta).filePath(base + QStringLiteral(".txt"));
    // Timestamp to the millisecond plus the process id makes clashes rare; a clash appends -2, -3
    // and so on until the name is free.
    for (int i = 2; QFile::exists(caminho); ++i)
        caminho = QDir(pasta).filePath(QStringLiteral("%1-%2.txt").arg(base).arg(i));
    // QSaveFile replaces the target only on commit, so a failed write leaves no partial report.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return {};
    arquivo.write(aTexto.toUtf8());
    return arquivo.commit() ? caminho : QString();
}

void registraSegredo(const QString& aSegredo)
{
    if (aSegredo.isEmpty())
        return;
    QMutexLocker trava(&g_trava);
    if (!g_segredos.contains(aSegredo))
        g_segredos.append(aSegredo);
}

QString semSegredos(const QString& aTexto)
{
    // The settings file is read on every call, so a password changed since the start is still
    // masked.
    QStringList segredos = senhasDoArquivoDeConfiguracao();
    {
        QMutexLocker trava(&g_trava);
        segredos += g_segredos;
    }
    // Longest first, so that a password that contains another is hidden whole.
    std::sort(segredos.begin(), segredos.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString texto = aTexto;
    for (const QString& segredo : segredos)
        if (!segredo.isEmpty())
            texto.replace(segredo, kOculto);
    static const QRegularExpression chaveDeSenha(
        QStringLiteral(
            "(\\b[\\w.]*(?:SENHA|PASSWORD)[\\w.]*\\s*[=:]\\s*)(\"[^\"]*\"|'[^']*'|[^\\s;,&]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Keeps the key and separator (group 1) and masks the value, quoted or up to whitespace, ";",
    // "," or "&", e.g. "SENHA=abc;x" becomes "SENHA=********;x".
    texto.replace(chaveDeSenha, QStringLiteral("\\1") + kOculto);
    return texto;
}

} // namespace RelatorioDeFalha
