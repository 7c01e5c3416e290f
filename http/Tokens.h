#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What a token lets its holder do: "pdv" posts sales and cancellations and reads coupons;
// "leitura" reads the state of the pool and nothing else.
enum class PapelHttp { Pdv, Leitura };

std::optional<PapelHttp> papelHttpDoNome(const QString& aNome);
QString nomeDoPapelHttp(PapelHttp aPapel);

// The token file: one "<sha256 hex of the token> <papel>" a line, "#" starting a comment. Only
// hashes are kept, so the file gives no token away; it is read again whenever it changes
// (checked at each lookup). A file that cannot be read, or a malformed line, lets nobody in.
class TTokens final
{
public:
    explicit TTokens(QString aArquivo);

    // The role of a presented token; nothing when the file does not hold its hash. Every hash of
    // the file is compared, each in time independent of where it differs.
    std::optional<PapelHttp> papelDe(const QByteArray& aToken);

    // A fresh random token: its hash and role are appended to the file (created readable by its
    // owner only); returns the token itself, which is nowhere else. Raises EVorantis when the
    // file cannot be written.
    static QByteArray novo(PapelHttp aPapel, const QString& aArquivo);

private:
    struct Entrada {
        QByteArray hash;
        PapelHttp papel;
    };

    void releSeMudou();

    QString m_arquivo;
    QDateTime m_modificado;
    qint64 m_tamanho = -1;
    QList<Entrada> m_entradas;
};
