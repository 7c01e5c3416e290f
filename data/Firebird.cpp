/*
 * Gives the rest of the layer process-wide handles to the client library's master, util and
 * provider interfaces, each fetched on first use, and turns a failed call's status into an
 * EFirebird. lanca formats the status text through util(), converts it from CP1252 and collects
 * the gds codes of the error vector, which callers test with contem or conexaoPerdida. Status
 * holds a throwing wrapper over a status obtained from master() and disposes of it on destruction.
 */
#include "data/Firebird.h"

#include "common/CodePage.h"

#include <QByteArray>
#include <iberror.h>

namespace Fb
{

Firebird::IMaster* master()
{
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation thread-safe.
    static Firebird::IMaster* const instancia = Firebird::fb_get_master_interface();
    return instancia;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* const instancia = master()->getUtilInterface();
    return instancia;
}

Firebird::IProvider* provedor()
{
    static Firebird::IProvider* const instancia = master()->getDispatcher();
    return instancia;
}

EFirebird::EFirebird(QString mensagem, QList<qint64> codigos)
    : EVorantis(std::move(mensagem))
    , m_codigos(std::move(codigos))
{
}

bool EFirebird::conexaoPerdida() const noexcept
{
    // Any one of these codes anywhere in the vector counts as a lost link.
    static constexpr qint64 kPerdida[] = {
        isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
        isc_conn_lost,     isc_att_shutdown, isc_shutdown};
    for (qint64 codigo : kPerdida)
        if (m_codigos.contains(codigo))
            return true;
    return false;
}

namespace
{

QList<qint64> codigosDe(const ISC_STATUS* vetor)
{
    QList<qint64> codigos;
    // The vector is a run of (type, value) entries ended by isc_arg_end; an isc_arg_cstring entry
    // carries a length and a pointer, so two values follow its type, while every other type has
    // one.
    for (const ISC_STATUS* p = vetor; p && *p != isc_arg_end;) {
        const ISC_STATUS tipo = *p++;
        if (tipo == isc_arg_gds)
            codigos.append(*p);
        p += (tipo == isc_arg_cstring) ? 2 : 1;
    }
    return codigos;
}

} // namespace

void lanca(const Firebird::IStatus* status)
{
    auto* mutavel = const_cast<Firebird::IStatus*>(status);
    QByteArray texto(4096, '\0');
    // One byte is held back so the text always ends in a zero; the truncation then drops the
    // unused zero bytes before trimming.
    util()->formatStatus(texto.data(), static_cast<unsigned>(texto.size() - 1), mutavel);
    texto.truncate(static_cast<qsizetype>(qstrnlen(texto.constData(), texto.size())));
    throw EFirebird(CodePage::deCp1252(texto.trimmed()), codigosDe(mutavel->getErrors()));
}

Status::Status()
    : m_wrapper(master()->getStatus())
{
}

Status::~Status()
{
    m_wrapper.dispose();
}

} // namespace Fb
