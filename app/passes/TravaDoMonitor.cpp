/*
 * Provides an exclusive lock on a file under the base folder that spans processes, so that a
 * single holder runs a pass at a time. tenta creates the folder and file and takes the lock
 * without waiting. It returns empty when another holder has the lock and throws EVorantis on any
 * other failure. The lock lasts as long as the open handle: a move hands it over and solta or
 * destruction closes it.
 */
#include "app/passes/TravaDoMonitor.h"

#include "common/Erro.h"
#include "common/PastaBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace
{

[[noreturn]] void falhaAoAbrir(const QString& aArquivo, const QString& aCausa)
{
    throw EVorantis(QStringLiteral("Não foi possível abrir a trava do monitor %1: %2")
                        .arg(QDir::toNativeSeparators(aArquivo), aCausa));
}

} // namespace

QString TTravaDoMonitor::arquivoPadrao()
{
    return PastaBase::sob({QStringLiteral("MONITOR.LOCK")});
}

std::optional<TTravaDoMonitor> TTravaDoMonitor::tenta()
{
    return tenta(arquivoPadrao());
}

#ifdef _WIN32

std::optional<TTravaDoMonitor> TTravaDoMonitor::tenta(const QString& aArquivo)
{
    // A mkpath failure is not checked here; it surfaces as the open failure.
    QDir().mkpath(QFileInfo(aArquivo).absolutePath());
    const std::wstring nome = QDir::toNativeSeparators(aArquivo).toStdWString();
    // The share flags let other processes open the file too; only the byte lock excludes them.
    HANDLE alca = CreateFileW(nome.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (alca == INVALID_HANDLE_VALUE)
        falhaAoAbrir(aArquivo, QStringLiteral("erro %1").arg(GetLastError()));
    OVERLAPPED inicio{};
    // Locks one byte at offset 0, from the zeroed OVERLAPPED; FAIL_IMMEDIATELY keeps the call from
    // waiting.
    if (!LockFileEx(alca, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &inicio)) {
        const DWORD erro = GetLastError();
        CloseHandle(alca);
        // Both codes mean the byte is locked elsewhere, which is not an error.
        if (erro == ERROR_LOCK_VIOLATION || erro == ERROR_IO_PENDING)
            return std::nullopt;
        falhaAoAbrir(aArquivo, QStringLiteral("erro %1").arg(erro));
    }
    return TTravaDoMonitor(alca);
}

void TTravaDoMonitor::solta() noexcept
{
    if (m_alca)
        CloseHandle(*m_alca);
    m_alca.reset();
}

#else

std::optional<TTravaDoMonitor> TTravaDoMonitor::tenta(const QString& aArquivo)
{
    QDir().mkpath(QFileInfo(aArquivo).absolutePath());
    // Read access is enough for flock, so a file that another user created can be locked too.
    const int alca =
        ::open(QFile::encodeName(aArquivo).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (alca < 0)
        falhaAoAbrir(aArquivo, QString::fromLocal8Bit(std::strerror(errno)));
    int resultado;
    // A signal interrupting flock only repeats the attempt.
    do {
        resultado = ::flock(alca, LOCK_EX | LOCK_NB);
    } while (resultado != 0 && errno == EINTR);
    if (resultado != 0) {
        const int erro = errno;
        ::close(alca);
        // EWOULDBLOCK means another holder has the lock.
        if (erro == EWOULDBLOCK)
            return std::nullopt;
        falhaAoAbrir(aArquivo, QString::fromLocal8Bit(std::strerror(erro)));
    }
    return TTravaDoMonitor(alca);
}

void TTravaDoMonitor::solta() noexcept
{
    if (m_alca)
        ::close(*m_alca);
    m_alca.reset();
}

#endif

// The source is left empty, so its destructor closes nothing.
TTravaDoMonitor::TTravaDoMonitor(TTravaDoMonitor&& aOutra) noexcept
    : m_alca(std::exchange(aOutra.m_alca, std::nullopt))
{
}

TTravaDoMonitor& TTravaDoMonitor::operator=(TTravaDoMonitor&& aOutra) noexcept
{
    // A self-move is ignored; otherwise the current lock is released before the other's handle is
    // taken.
    if (this != &aOutra) {
        solta();
        m_alca = std::exchange(aOutra.m_alca, std::nullopt);
    }
    return *this;
}

TTravaDoMonitor::~TTravaDoMonitor()
{
    solta();
}
