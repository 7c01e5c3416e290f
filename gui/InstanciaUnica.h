#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// One copy of the program per user session. The first copy listens on a local socket named after
// the program and the user, in a folder only that user can write; a later copy finds it there, asks
// it to bring its window back and ends without showing anything.
class TInstanciaUnica final : public QObject
{
    Q_OBJECT

public:
    explicit TInstanciaUnica(const QString& aNome = nomeDaSessao(), QObject* aPai = nullptr);
    ~TInstanciaUnica() override;

    // True when this is the first copy, which then keeps the socket until it ends. Otherwise the
    // running copy has been asked to restore its window (when it could be reached).
    bool tornaPrimeira();

    // "Vorantis" and the user the process runs as.
    static QString nomeDaSessao();
    // Where the socket of that name listens: in the session's own runtime folder (XDG_RUNTIME_DIR,
    // which only the user can write), or the base folder when there is none.
    static QString endereco(const QString& aNome);

signals:
    // A later copy was started.
    void restauracaoPedida();

private:
    bool pedeRestauracao();
    void atendeConexao();

    QString m_nome;
    std::unique_ptr<QLocalServer> m_servidor;
};
