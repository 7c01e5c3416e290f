#pragma once

#include <QString>
#include <QStringList>

// A small INI file kept as its lines, so that changing one key leaves the rest of a
// hand-written file (comments, order, unknown keys) as it was. Sections and keys are matched
// ignoring case, as Windows does.
class ArquivoIni final
{
public:
    // A file that is missing or unreadable reads as empty.
    static ArquivoIni le(const QString& caminho);

    QString valor(const QString& secao, const QString& chave,
                  const QString& padrao = QString()) const;
    int inteiro(const QString& secao, const QString& chave, int padrao) const;

    // Replaces the key's value, or adds the key at the end of its section (the section at the
    // end of the file when it is missing).
    void define(const QString& secao, const QString& chave, const QString& valor);

    QByteArray conteudo() const;
    // Replaces the file at once (written aside, then renamed). False when it cannot be written.
    bool grava(const QString& caminho) const;

private:
    int linhaDaSecao(const QString& secao) const;
    int linhaDaChave(const QString& secao, const QString& chave) const;

    QStringList m_linhas;
};
