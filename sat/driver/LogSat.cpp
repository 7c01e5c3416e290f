#include "sat/driver/LogSat.h"

#include "common/CodePage.h"
#include "common/Relogio.h"

#include <QFile>
#include <QMutex>
#include <memory>

namespace LogSat
{

namespace
{

// The day's log stays open between lines: opening it for each line cost more than the line.
// A file that disappeared (deleted by hand, or a folder cleaned) is created again at the next
// line, as when it was opened each time.
class TArquivoAberto final
{
public:
    void escreve(const QString& aCaminho, const QByteArray& aLinha)
    {
        QMutexLocker travado(&m_trava);
        if (!m_arquivo || m_arquivo->fileName() != aCaminho || !QFile::exists(aCaminho))
            abre(aCaminho);
        if (m_arquivo && (m_arquivo->write(aLinha) != aLinha.size() || !m_arquivo->flush()))
            m_arquivo.reset();
    }

private:
    void abre(const QString& aCaminho)
    {
        m_arquivo = std::make_unique<QFile>(aCaminho);
        if (!m_arquivo->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            m_arquivo.reset();
    }

    QMutex m_trava;
    std::unique_ptr<QFile> m_arquivo;
};

// A longer text is a document or an answer that carries one; those are saved whole in their own
// folders, and a log line needs only their beginning.
constexpr qsizetype kMaximoDeCaracteres = 4000;

// The text on one line whatever a device or a document put in it: control characters become
// escapes ("\\r", "\\n", "\\t", "\\xNN").
QString umaLinha(const QString& aTexto)
{
    const QString texto =
        aTexto.size() > kMaximoDeCaracteres
            ? aTexto.left(kMaximoDeCaracteres) + QStringLiteral(" ... (%1 caracteres omitidos)")
                                                     .arg(aTexto.size() - kMaximoDeCaracteres)
            : aTexto;
    QString linha;
    linha.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == u'\r')
            linha += QStringLiteral("\\r");
        else if (c == u'\n')
            linha += QStringLiteral("\\n");
        else if (c == u'\t')
            linha += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            linha += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            linha += c;
    }
    return linha;
}

TArquivoAberto& arquivoAberto()
{
    static TArquivoAberto arquivo;
    return arquivo;
}

} // namespace

void grava(const QString& arquivo, const QString& texto) noexcept
{
    if (arquivo.isEmpty())
        return;
    try {
        const QString linha = Relogio::agora().toString(QStringLiteral("dd/MM/yy HH:mm:ss:zzz")) +
                              QStringLiteral(" - ") + umaLinha(texto) + QStringLiteral("\r\n");
        arquivoAberto().escreve(arquivo, CodePage::paraCp1252(linha));
    } catch (...) {
        // Logging must never stop a command.
    }
}

} // namespace LogSat
