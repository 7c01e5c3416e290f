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
                              QStringLiteral(" - ") + texto + QStringLiteral("\r\n");
        arquivoAberto().escreve(arquivo, CodePage::paraCp1252(linha));
    } catch (...) {
        // Logging must never stop a command.
    }
}

} // namespace LogSat
