/*
 * Implements the test folders and file helpers behind Ambiente.h. A temporary folder gets the
 * chosen permissions; a working-directory switch and a base-folder override each undo themselves
 * on destruction. Around them sit file reading and writing, sample loading, the lookup of outside
 * programs, and gtest printers for Qt text.
 */
#include "support/Ambiente.h"

#include "common/CodePage.h"
#include "common/PastaBase.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <stdexcept>

PastaDeTeste::PastaDeTeste(Escrita aEscrita)
    : m_dir(QDir::tempPath() + QStringLiteral("/vorantis-teste-XXXXXX"))
{
    // QTemporaryDir fills the XXXXXX template. If creation fails, the constructor throws instead
    // of letting tests run on no folder.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    m_caminho = m_dir.path();
    // SoDoDono keeps the permissions QTemporaryDir gave the folder. Otherwise the folder is opened
    // to read, write and enter for owner, group and others alike.
    if (aEscrita == Escrita::SoDoDono)
        return;
    QFile::setPermissions(
        m_caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

QString PastaDeTeste::arquivo(const QString& nome) const
{
    return QDir(m_caminho).filePath(nome);
}

DiretorioDeTrabalho::DiretorioDeTrabalho()
    : m_anterior(QDir::currentPath())
{
    QDir::setCurrent(m_pasta.caminho());
}

DiretorioDeTrabalho::~DiretorioDeTrabalho()
{
    QDir::setCurrent(m_anterior);
}

void DiretorioDeTrabalho::escreveConfig(const QByteArray& conteudo) const
{
    escreveArquivo(configIni(), conteudo);
}

QByteArray DiretorioDeTrabalho::leConfig() const
{
    return conteudoDoArquivo(configIni());
}

PastaBaseDeTeste::PastaBaseDeTeste()
{
    PastaBase::substituiParaTestes(m_pasta.caminho());
}

PastaBaseDeTeste::~PastaBaseDeTeste()
{
    // An empty path ends the override.
    PastaBase::substituiParaTestes(QString());
}

QByteArray conteudoDoArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    // An unreadable file gives an empty array, which looks the same as an empty file.
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    return arquivo.readAll();
}

void escreveArquivo(const QString& caminho, const QByteArray& conteudo)
{
    QFile arquivo(caminho);
    // A short write counts as a failure, just like an open that fails.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        arquivo.write(conteudo) != conteudo.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
}

void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* saida)
{
    *saida << '"' << bytes.toPercentEncoding(" =[]/.,;:-_()<>|!?").toStdString() << '"';
}

QString programaExterno(const QString& aPrograma, const QString& aPacote)
{
    QString caminho = QStandardPaths::findExecutable(aPrograma);
    if (caminho.isEmpty())
        throw std::runtime_error(aPrograma.toStdString() +
                                 " is not installed: install the package " + aPacote.toStdString() +
                                 " (scripts/setup does)");
    return caminho;
}

QByteArray amostra(const QString& aCaminhoRelativo)
{
    QFile arquivo(QDir(QStringLiteral(VORANTIS_SAMPLES_DIR)).filePath(aCaminhoRelativo));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing sample " + aCaminhoRelativo.toStdString());
    return arquivo.readAll();
}

QString vendaDeAmostra()
{
    // The sample is stored as CP1252 bytes and decoded into a QString.
    return CodePage::deCp1252(amostra(QStringLiteral("cfe.xml")));
}
