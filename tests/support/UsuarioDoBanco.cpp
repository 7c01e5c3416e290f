/*
 * Creates and drops throwaway Firebird users through BancoDeTeste::isqlEm, and runs the
 * grant-database script with the administrator's credentials taken from BancoDeTeste.
 * UsuarioDoBanco makes its user in the constructor and drops it in the destructor, swallowing a
 * failed drop.
 */
#include "support/UsuarioDoBanco.h"

#include "support/BancoDeTeste.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <stdexcept>

namespace
{

QString sorteia(int aTamanho)
{
    // The set has no 0, 1 or lowercase l.
    static const QString letras =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString texto;
    for (int i = 0; i < aTamanho; ++i)
        texto.append(letras.at(QRandomGenerator::system()->bounded(int(letras.size()))));
    return texto;
}

} // namespace

UsuarioDoBanco::UsuarioDoBanco(QString aBanco)
    : m_banco(std::move(aBanco))
{
    static int contador = 0;
    // For pid 4242 and the third user this gives a name like VX_4242_3_ABCD; the name goes into
    // SQL unquoted, which Firebird folds to capitals, so toUpper keeps it as stored.
    m_nome = QStringLiteral("VX_%1_%2_%3")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++contador)
                 .arg(sorteia(4).toUpper());
    m_senha = sorteia(20);
    // The password is placed between single quotes, and its letters and digits need no escaping
    // there.
    BancoDeTeste::isqlEm(m_banco, QStringLiteral("CREATE USER %1 PASSWORD '%2' USING PLUGIN Srp;\n"
                                                 "COMMIT;\n")
                                      .arg(m_nome, m_senha));
}

UsuarioDoBanco::~UsuarioDoBanco()
{
    try {
        BancoDeTeste::isqlEm(m_banco, QStringLiteral("DROP USER %1;\nCOMMIT;\n").arg(m_nome));
    } catch (const std::exception&) {
        // A user left behind harms no test: the next names differ.
    }
}

QString concedePapeis(const QString& aBanco, const QStringList& aArgumentos)
{
    QProcess processo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORANTIS_DB_USER"), BancoDeTeste::usuario());
    env.insert(QStringLiteral("VORANTIS_DB_PASSWORD"), BancoDeTeste::senha());
    processo.setProcessEnvironment(env);
    // Merging stderr into stdout lets the failure message carry the script's errors.
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(QStringLiteral(VORANTIS_SOURCE_DIR "/scripts/grant-database"),
                   aArgumentos + QStringList{aBanco});
    // A timeout after 60 seconds, a crash or a non-zero exit all raise, with whatever the script
    // printed in the message.
    if (!processo.waitForFinished(60000) || processo.exitStatus() != QProcess::NormalExit ||
        processo.exitCode() != 0)
        throw std::runtime_error("grant-database failed: " + processo.readAll().toStdString());
    return QString::fromUtf8(processo.readAll());
}
