/*
 * Holds one Firebird attachment and runs work in short transactions on it. Open and CreateDatabase
 * build a parameter block from the user, password, role and timeouts, then attach to the database
 * on the local server. executaCom opens the connection and passes the work to executaUmaVez, which
 * starts a transaction, commits on success and rolls back on any exception. executaCom retries
 * once after a lost connection. Transaction blocks are cached per access mode, and prepared
 * statements are dropped whenever the attachment closes.
 */
#include "data/Conexao.h"

#include "common/CodePage.h"

#include <QFile>
#include <ibase.h>

namespace
{

// The settings name the database file only: the server is the one on this computer, on
// Firebird's standard port.
const QByteArray kServidor = QByteArrayLiteral("localhost/3050");

// Copies the builder's buffer into a QByteArray, so the bytes outlive the builder that the caller
// releases.
QByteArray bytesDe(Firebird::IXpbBuilder* construtor, Firebird::ThrowStatusWrapper* st)
{
    return QByteArray(reinterpret_cast<const char*>(construtor->getBuffer(st)),
                      static_cast<qsizetype>(construtor->getBufferLength(st)));
}

} // namespace

TConexao::TConexao() = default;

TConexao::~TConexao()
{
    Close();
}

QByteArray TConexao::montaDpb(bool criacao) const
{
    Fb::Status st;
    return Fb::chama([&] {
        Fb::Ref<Firebird::IXpbBuilder> dpb(
            Fb::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
        // User, password and role are sent in Windows-1252, the character set the attachment also
        // declares with lc_ctype below.
        dpb->insertString(&st, isc_dpb_user_name, CodePage::paraCp1252(m_usuario).constData());
        dpb->insertString(&st, isc_dpb_password, CodePage::paraCp1252(m_senha).constData());
        // An empty role is left out of the block, so the attachment takes none.
        if (!m_papel.isEmpty())
            dpb->insertString(&st, isc_dpb_sql_role_name,
                              CodePage::paraCp1252(m_papel).constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
        dpb->insertInt(&st, isc_dpb_connect_timeout, m_timeoutConexao);
        dpb->insertInt(&st, isc_dpb_sql_dialect, SQL_DIALECT_V6);
        // Only a new database gets a default character set and an 8192-byte page size; an existing
        // file keeps its own.
        if (criacao) {
            dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
            dpb->insertInt(&st, isc_dpb_page_size, 8192);
        }
        return bytesDe(dpb.get(), &st);
    });
}

QByteArray TConexao::montaTpb(TAcesso aAcesso) const
{
    Fb::Status st;
    return Fb::chama([&] {
        Fb::Ref<Firebird::IXpbBuilder> tpb(
            Fb::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0));
        // Read committed with record versions means a reader takes the latest committed version
        // instead of waiting. isc_tpb_wait with the lock timeout makes a writer wait for a locked
        // row at most m_timeoutBloqueio seconds.
        tpb->insertTag(&st, aAcesso == TAcesso::Leitura ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_wait);
        tpb->insertInt(&st, isc_tpb_lock_timeout, m_timeoutBloqueio);
        return bytesDe(tpb.get(), &st);
    });
}

void TConexao::setLockTimeout(int segundos)
{
    m_timeoutBloqueio = segundos;
    // The cached blocks hold the old timeout; emptying them makes tpb build new ones for the next
    // statement.
    m_tpb.clear();
    m_tpbLeitura.clear();
}

const QByteArray& TConexao::tpb(TAcesso aAcesso)
{
    QByteArray& tpb = aAcesso == TAcesso::Leitura ? m_tpbLeitura : m_tpb;
    // An empty array marks a block not built yet for this access mode.
    if (tpb.isEmpty())
        tpb = montaTpb(aAcesso);
    return tpb;
}

void TConexao::Open()
{
    if (Connected())
        return;
    // BeforeConnect runs before the block is built, so a callback that sets the user, password or
    // role takes effect on this very attempt.
    if (BeforeConnect)
        BeforeConnect(*this);
    const QByteArray dpb = montaDpb(false);
    const QByteArray arquivo = destino();
    Fb::Status st;
    Fb::chama([&] {
        m_anexo.reset(Fb::provedor()->attachDatabase(
            &st, arquivo.constData(), static_cast<unsigned>(dpb.size()),
            reinterpret_cast<const unsigned char*>(dpb.constData())));
    });
}

QByteArray TConexao::destino() const
{
    // For database C:\x\CUPOM.FDB this gives localhost/3050:C:\x\CUPOM.FDB, with the file name in
    // the local file-name encoding.
    return kServidor + ':' + QFile::encodeName(m_database);
}

void TConexao::CreateDatabase()
{
    // An existing attachment is closed first, so the new database's attachment replaces it.
    Close();
    const QByteArray dpb = montaDpb(true);
    const QByteArray arquivo = destino();
    Fb::Status st;
    Fb::chama([&] {
        m_anexo.reset(Fb::provedor()->createDatabase(
            &st, arquivo.constData(), static_cast<unsigned>(dpb.size()),
            reinterpret_cast<const unsigned char*>(dpb.constData())));
    });
}

void TConexao::Close()
{
    // Statements are dropped before the detach because they belong to this attachment; this
    // happens even when nothing is attached.
    m_preparados.esqueceTodos();
    if (!m_anexo)
        return;
    // A CheckStatusWrapper records errors instead of raising them, which keeps Close from
    // throwing; its status is disposed below.
    Firebird::CheckStatusWrapper st(Fb::master()->getStatus());
    m_anexo->detach(&st);
    // After a successful detach the attachment is already gone, so the reference is given up with
    // solta; after a failed one it is reset.
    if (st.getState() & Firebird::IStatus::STATE_ERRORS)
        m_anexo.reset();
    else
        m_anexo.solta();
    st.dispose();
}

void TConexao::executaUmaVez(TAcesso aAcesso, const std::function<void(Trabalho&)>& trabalho,
                             Trabalho& estado)
{
    const QByteArray& tpb = this->tpb(aAcesso);
    Fb::Status st;
    Fb::Ref<Firebird::ITransaction> transacao;
    Fb::chama([&] {
        transacao.reset(
            m_anexo->startTransaction(&st, static_cast<unsigned>(tpb.size()),
                                      reinterpret_cast<const unsigned char*>(tpb.constData())));
    });
    // The work receives the attachment and transaction through estado and may set enviado, which
    // executaCom reads after a failure.
    estado.anexo = m_anexo.get();
    estado.transacao = transacao.get();
    try {
        trabalho(estado);
        Fb::chama([&] { transacao->commit(&st); });
        // A successful commit ends the transaction, so the reference is given up with solta rather
        // than reset.
        transacao.solta();
    } catch (...) {
        // Rollback reports into a status that does not throw, so the exception rethrown below is
        // the work's own.
        Firebird::CheckStatusWrapper desfaz(Fb::master()->getStatus());
        transacao->rollback(&desfaz);
        if (!(desfaz.getState() & Firebird::IStatus::STATE_ERRORS))
            transacao.solta();
        desfaz.dispose();
        throw;
    }
}

void TConexao::executa(const std::function<void(Trabalho&)>& trabalho)
{
    executaCom(TAcesso::Escrita, trabalho);
}

void TConexao::le(const std::function<void(Trabalho&)>& trabalho)
{
    executaCom(TAcesso::Leitura, trabalho);
}

void TConexao::executaCom(TAcesso aAcesso, const std::function<void(Trabalho&)>& trabalho)
{
    // Only a connection that was already open may be retried: a failure right after a fresh attach
    // is not taken for a server restart.
    const bool jaAberta = Connected();
    Open();
    Trabalho estado{nullptr, nullptr};
    try {
        executaUmaVez(aAcesso, trabalho, estado);
        return;
    } catch (const Fb::EFirebird& e) {
        if (!e.conexaoPerdida())
            throw;
        Close();
        // No retry once a statement was sent, since running it again could apply a change twice;
        // the closed connection makes the next call reconnect.
        if (!jaAberta || estado.enviado)
            throw;
    }
    Open();
    // A fresh Trabalho so enviado starts false; a second failure goes to the caller.
    Trabalho novo{nullptr, nullptr};
    executaUmaVez(aAcesso, trabalho, novo);
}
