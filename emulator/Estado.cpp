/*
 * Keeps the device's state in a JSON file, and the answer of each kept session in a file of its
 * own in "emulador.sessoes" beside it. le falls back to defaults on a missing file or unreadable
 * content. guardaSessao changes only memory: the new answer is queued in m_novas and evicted
 * numbers in m_descartadas. grava writes the queued answers, then the JSON, and deletes discarded
 * files last. respostaDaSessao looks in the queue before the disk, so an answer is available
 * before grava runs.
 */
#include "Estado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace
{

QString textoDe(const QDateTime& momento)
{
    // An invalid moment is stored as an empty string, which momentoDe reads back as an invalid
    // QDateTime, so "unset" survives a save and load.
    return momento.isValid() ? momento.toString(Qt::ISODate) : QString();
}

QDateTime momentoDe(const QJsonValue& valor)
{
    return QDateTime::fromString(valor.toString(), Qt::ISODate);
}

bool escreve(const QString& caminho, const QByteArray& texto, bool semEspera)
{
    // Without waiting, the file is truncated and written in place, and success means every byte
    // was written. Otherwise QSaveFile writes a temporary file, and commit replaces the old one
    // only on success.
    if (semEspera) {
        QFile arquivo(caminho);
        return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               arquivo.write(texto) == texto.size();
    }
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    arquivo.write(texto);
    return arquivo.commit();
}

} // namespace

Estado Estado::le(const QString& caminho)
{
    Estado estado;
    // The folder is set before any return, so a fresh state can still keep sessions.
    estado.m_pastaSessoes = QFileInfo(caminho).dir().filePath(QStringLiteral("emulador.sessoes"));
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return estado;
    const QJsonObject raiz = QJsonDocument::fromJson(arquivo.readAll()).object();
    // A missing, empty or non-object document leaves the defaults.
    if (raiz.isEmpty())
        return estado;
    const int n = raiz.value(QStringLiteral("proximoNCFe")).toInt(1);
    // A number outside 1..999999 restarts at 1.
    estado.proximoNCFe = (n >= 1 && n <= 999999) ? n : 1;
    // A state written before the answers had files of their own lists objects: those sessions
    // are forgotten.
    for (const QJsonValue item : raiz.value(QStringLiteral("sessoes")).toArray()) {
        if (item.isDouble())
            estado.sessoes.append(item.toInt());
    }
    const QJsonObject venda = raiz.value(QStringLiteral("ultimaVenda")).toObject();
    // ultimaVenda stays empty unless the object has fields.
    if (!venda.isEmpty()) {
        UltimaVenda v;
        v.chave = venda.value(QStringLiteral("chave")).toString();
        v.emissao = momentoDe(venda.value(QStringLiteral("emissao")));
        v.vCFe = venda.value(QStringLiteral("vCFe")).toString();
        v.ie = venda.value(QStringLiteral("ie")).toString();
        v.destTag = venda.value(QStringLiteral("destTag")).toString();
        v.destDocumento = venda.value(QStringLiteral("destDocumento")).toString();
        v.cancelada = venda.value(QStringLiteral("cancelada")).toBool();
        estado.ultimaVenda = v;
    }
    estado.ultimoCFe = raiz.value(QStringLiteral("ultimoCFe")).toString();
    estado.dhUltimoCFe = momentoDe(raiz.value(QStringLiteral("dhUltimoCFe")));
    estado.dhAtivacao = momentoDe(raiz.value(QStringLiteral("dhAtivacao")));
    estado.respostaFiscal = raiz.value(QStringLiteral("respostaFiscal")).toString();
    estado.estadoOperacao = raiz.value(QStringLiteral("estadoOperacao")).toInt(0);
    return estado;
}

bool Estado::grava(const QString& caminho, bool semEspera)
{
    // The folder is created only when there are answers to write.
    if (!m_novas.isEmpty())
        QDir().mkpath(m_pastaSessoes);
    for (const auto& [numero, resposta] : std::as_const(m_novas)) {
        // On a failure the queue is kept, so a later grava writes those answers again.
        if (!escreve(arquivoDaSessao(numero), resposta.toUtf8(), semEspera))
            return false;
    }
    m_novas.clear();

    QJsonObject raiz;
    raiz.insert(QStringLiteral("proximoNCFe"), proximoNCFe);
    QJsonArray lista;
    for (const int numero : std::as_const(sessoes))
        lista.append(numero);
    raiz.insert(QStringLiteral("sessoes"), lista);
    if (ultimaVenda) {
        raiz.insert(QStringLiteral("ultimaVenda"),
                    QJsonObject{{QStringLiteral("chave"), ultimaVenda->chave},
                                {QStringLiteral("emissao"), textoDe(ultimaVenda->emissao)},
                                {QStringLiteral("vCFe"), ultimaVenda->vCFe},
                                {QStringLiteral("ie"), ultimaVenda->ie},
                                {QStringLiteral("destTag"), ultimaVenda->destTag},
                                {QStringLiteral("destDocumento"), ultimaVenda->destDocumento},
                                {QStringLiteral("cancelada"), ultimaVenda->cancelada}});
    }
    raiz.insert(QStringLiteral("ultimoCFe"), ultimoCFe);
    raiz.insert(QStringLiteral("dhUltimoCFe"), textoDe(dhUltimoCFe));
    raiz.insert(QStringLiteral("dhAtivacao"), textoDe(dhAtivacao));
    raiz.insert(QStringLiteral("respostaFiscal"), respostaFiscal);
    raiz.insert(QStringLiteral("estadoOperacao"), estadoOperacao);

    // The session files are written before the list that names them, and discarded files are
    // removed only once the new list is saved.
    if (!escreve(caminho, QJsonDocument(raiz).toJson(QJsonDocument::Indented), semEspera))
        return false;
    for (const int numero : std::as_const(m_descartadas)) {
        // A number that was discarded and then kept again keeps its file.
        if (!sessoes.contains(numero))
            QFile::remove(arquivoDaSessao(numero));
    }
    m_descartadas.clear();
    return true;
}

void Estado::guardaSessao(int numero, const QString& resposta, int guardadas)
{
    // Keeping a number again moves it to the end as the newest, and replaces its queued answer.
    sessoes.removeAll(numero);
    sessoes.append(numero);
    m_novas.removeIf([numero](const auto& nova) { return nova.first == numero; });
    m_novas.append({numero, resposta});
    // At least one session is kept even when guardadas is below 1. The oldest go first, and a
    // queued answer of an evicted session is dropped without being written.
    while (sessoes.size() > qMax(1, guardadas)) {
        const int antiga = sessoes.takeFirst();
        m_novas.removeIf([antiga](const auto& nova) { return nova.first == antiga; });
        m_descartadas.append(antiga);
    }
}

std::optional<QString> Estado::respostaDaSessao(int numero) const
{
    // A number missing from the list is unknown, even if its file still exists.
    if (!sessoes.contains(numero))
        return std::nullopt;
    for (const auto& [novo, resposta] : m_novas) {
        if (novo == numero)
            return resposta;
    }
    QFile arquivo(arquivoDaSessao(numero));
    if (!arquivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(arquivo.readAll());
}

QString Estado::arquivoDaSessao(int numero) const
{
    return QDir(m_pastaSessoes).filePath(QString::number(numero));
}

int Estado::tomaNCFe()
{
    const int numero = proximoNCFe;
    // 999999 is followed by 1.
    proximoNCFe = numero >= 999999 ? 1 : numero + 1;
    return numero;
}
