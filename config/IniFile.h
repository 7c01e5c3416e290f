#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// One INI file on disk, read and written the way the Windows private-profile functions do:
// section and key names match regardless of letter case, the first match wins, and a write
// changes only the line of its key (or adds the section or key), keeping every other line.
class IniFile final
{
public:
    explicit IniFile(QString caminho);

    const QString& caminho() const { return m_caminho; }

    // The stored text of the key, or nothing when the file, section or key is missing. A file that
    // was read before and cannot be read now answers as it was last read (UltimaLeituraBoa).
    std::optional<QString> le(const QString& secao, const QString& chave) const;

    // Creates the file, section and key as needed. Throws EVorantis "Unable to write to <path>".
    void grava(const QString& secao, const QString& chave, const QString& valor) const;

private:
    struct Conteudo {
        QStringList linhas;
        QString quebra = QStringLiteral("\r\n");
        bool comBomUtf8 = false;
    };

    static Conteudo carrega(const std::optional<QByteArray>& aBytes);
    // The file as it is on disk: a write builds on it, never on an earlier reading.
    std::optional<QByteArray> bytesParaGravar() const;

    QString m_caminho;
};
