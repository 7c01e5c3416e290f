#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder that every user can write, the Firebird server among them.
class PastaDeTeste
{
public:
    // Who may write in the folder: anyone, so that the Firebird server, another user, can create
    // database files in it; or only this user, as a folder of device libraries must be.
    enum class Escrita { DeTodos, SoDoDono };

    explicit PastaDeTeste(Escrita aEscrita = Escrita::DeTodos);
    const QString& caminho() const { return m_caminho; }
    QString arquivo(const QString& nome) const;

private:
    QTemporaryDir m_dir;
    QString m_caminho;
};

// Makes a fresh folder the process's working directory (where "Config.ini" is looked for)
// while the object lives.
class DiretorioDeTrabalho
{
public:
    DiretorioDeTrabalho();
    ~DiretorioDeTrabalho();
    DiretorioDeTrabalho(const DiretorioDeTrabalho&) = delete;
    DiretorioDeTrabalho& operator=(const DiretorioDeTrabalho&) = delete;

    const QString& caminho() const { return m_pasta.caminho(); }
    QString arquivo(const QString& nome) const { return m_pasta.arquivo(nome); }
    QString configIni() const { return arquivo(QStringLiteral("Config.ini")); }

    // Writes the whole settings file as given, in bytes.
    void escreveConfig(const QByteArray& conteudo) const;
    QByteArray leConfig() const;

private:
    PastaDeTeste m_pasta;
    QString m_anterior;
};

// Makes a fresh folder the program's base folder while the object lives.
class PastaBaseDeTeste
{
public:
    PastaBaseDeTeste();
    ~PastaBaseDeTeste();
    PastaBaseDeTeste(const PastaBaseDeTeste&) = delete;
    PastaBaseDeTeste& operator=(const PastaBaseDeTeste&) = delete;

    const QString& caminho() const { return m_pasta.caminho(); }
    QString arquivo(const QString& nome) const { return m_pasta.arquivo(nome); }

private:
    PastaDeTeste m_pasta;
};

// The full path of an outside program a test runs. Raises std::runtime_error naming the Debian
// package that provides it when it is not on the PATH, so that a machine set up by hand says what
// it lacks instead of failing somewhere in the program's output.
QString programaExterno(const QString& aPrograma, const QString& aPacote);

// A file of tests/samples, by its path under that folder. Raises std::runtime_error when the
// file cannot be read.
QByteArray amostra(const QString& aCaminhoRelativo);
// The sample sale cfe.xml, which the emulated devices authorise as it is.
QString vendaDeAmostra();

// The bytes of a file, or an empty array when it cannot be read.
QByteArray conteudoDoArquivo(const QString& caminho);
void escreveArquivo(const QString& caminho, const QByteArray& conteudo);

// Readable failure messages for Qt's text types.
#include <ostream>
void PrintTo(const QString& texto, std::ostream* saida);
void PrintTo(const QByteArray& bytes, std::ostream* saida);
