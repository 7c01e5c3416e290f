#include "Estado.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace
{

QString textoDe(const QDateTime& momento)
{
    return momento.isValid() ? momento.toString(Qt::ISODate) : QString();
}

QDateTime momentoDe(const QJsonValue& valor)
{
    return QDateTime::fromString(valor.toString(), Qt::ISODate);
}

} // namespace

Estado Estado::le(const QString& caminho)
{
    Estado estado;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return estado;
    const QJsonObject raiz = QJsonDocument::fromJson(arquivo.readAll()).object();
    if (raiz.isEmpty())
        return estado;
    const int n = raiz.value(QStringLiteral("proximoNCFe")).toInt(1);
    estado.proximoNCFe = (n >= 1 && n <= 999999) ? n : 1;
    for (const QJsonValue& item : raiz.value(QStringLiteral("sessoes")).toArray()) {
        const QJsonObject o = item.toObject();
        estado.sessoes.append({o.value(QStringLiteral("numero")).toInt(),
                               o.value(QStringLiteral("resposta")).toString()});
    }
    const QJsonObject venda = raiz.value(QStringLiteral("ultimaVenda")).toObject();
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

bool Estado::grava(const QString& caminho, bool semEspera) const
{
    QJsonObject raiz;
    raiz.insert(QStringLiteral("proximoNCFe"), proximoNCFe);
    QJsonArray lista;
    for (const SessaoGuardada& s : sessoes) {
        lista.append(QJsonObject{{QStringLiteral("numero"), s.numero},
                                 {QStringLiteral("resposta"), s.resposta}});
    }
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

    const QByteArray texto = QJsonDocument(raiz).toJson(QJsonDocument::Indented);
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

void Estado::guardaSessao(int numero, const QString& resposta)
{
    sessoes.removeIf([numero](const SessaoGuardada& s) { return s.numero == numero; });
    sessoes.append({numero, resposta});
    while (sessoes.size() > sessoesGuardadas)
        sessoes.removeFirst();
}

const SessaoGuardada* Estado::sessao(int numero) const
{
    for (const SessaoGuardada& s : sessoes) {
        if (s.numero == numero)
            return &s;
    }
    return nullptr;
}

int Estado::tomaNCFe()
{
    const int numero = proximoNCFe;
    proximoNCFe = numero >= 999999 ? 1 : numero + 1;
    return numero;
}
