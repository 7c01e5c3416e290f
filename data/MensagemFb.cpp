/*
 * Builds a statement's input and output message buffers from the server's metadata. Each
 * constructor copies the described metadata through a builder and recasts every field to one of a
 * few nullable layouts the code writes or reads: BIGINT, DOUBLE, VARCHAR, a blob id, or text as
 * described. It then sizes a zeroed buffer from the built metadata, whose offsets place every
 * value and null flag. Text crosses in CP1252, and blobs are written or read in segments through
 * the attachment and transaction the caller passes.
 */
#include "data/MensagemFb.h"

#include "common/CodePage.h"

#include <cstring>
#include <ibase.h>

namespace
{

// Length of the WIN1252 VARCHAR that the server fills for an output column whose type is neither
// text, integer, real nor blob.
constexpr unsigned kTamanhoDoTexto = 64;
// Largest piece passed to one putSegment or getSegment call, and the size of the read buffer.
constexpr unsigned kSegmento = 32768;

bool ehTexto(unsigned tipo)
{
    return tipo == SQL_TEXT || tipo == SQL_VARYING;
}

bool ehNumero(unsigned tipo)
{
    return tipo == SQL_SHORT || tipo == SQL_LONG || tipo == SQL_INT64;
}

bool ehReal(unsigned tipo)
{
    return tipo == SQL_FLOAT || tipo == SQL_DOUBLE || tipo == SQL_D_FLOAT;
}

ISC_QUAD escreveBlob(const QByteArray& conteudo, Firebird::IAttachment* anexo,
                     Firebird::ITransaction* transacao)
{
    Fb::Status st;
    ISC_QUAD id{};
    // createBlob fills id with the new blob's id, which is what the message carries; any failing
    // call throws through Fb::Status, and the Ref then releases the blob.
    Fb::Ref<Firebird::IBlob> blob(anexo->createBlob(&st, transacao, &id, 0, nullptr));
    // Example: 70000 bytes go as segments of 32768, 32768 and 4464; an empty text writes no
    // segment and still yields a blob.
    for (qsizetype feito = 0; feito < conteudo.size(); feito += kSegmento) {
        const auto parte =
            static_cast<unsigned>(qMin<qsizetype>(kSegmento, conteudo.size() - feito));
        blob->putSegment(&st, parte, conteudo.constData() + feito);
    }
    blob->close(&st);
    // close releases the interface when it succeeds, so the Ref gives it up instead of releasing
    // it a second time.
    blob.solta();
    return id;
}

QByteArray leBlob(ISC_QUAD id, Firebird::IAttachment* anexo, Firebird::ITransaction* transacao)
{
    Fb::Status st;
    Fb::Ref<Firebird::IBlob> blob(anexo->openBlob(&st, transacao, &id, 0, nullptr));
    QByteArray conteudo;
    QByteArray parte(kSegmento, '\0');
    for (;;) {
        unsigned lidos = 0;
        // RESULT_OK ends a segment and RESULT_SEGMENT means the segment did not fit and continues;
        // both deliver lidos bytes. Any other result, such as no data at the end of the blob,
        // stops the loop.
        const int r = blob->getSegment(&st, kSegmento, parte.data(), &lidos);
        if (r != Firebird::IStatus::RESULT_OK && r != Firebird::IStatus::RESULT_SEGMENT)
            break;
        conteudo.append(parte.constData(), lidos);
    }
    blob->close(&st);
    blob.solta();
    return conteudo;
}

// The most bytes a VARCHAR of a message carries behind its 16-bit length.
constexpr unsigned kMaiorVarchar = 32765;

// A text longer than its parameter would pass its length in 16 bits, cut, and the server would read
// the following parameters from the wrong place; the server trims trailing blanks itself.
void confereTamanho(QByteArray& texto, unsigned maximo, unsigned parametro)
{
    // Example: with maximo 5, "abc    " (7 bytes, the 2 beyond the limit blank) is cut to "abc  ",
    // while "abcdefg" throws.
    maximo = qMin(maximo, kMaiorVarchar);
    if (static_cast<qsizetype>(maximo) >= texto.size())
        return;
    if (texto.mid(maximo).count(' ') == texto.size() - maximo) {
        texto.truncate(maximo);
        return;
    }
    // Parameters are numbered from 1 in the message, and the received length is in CP1252 bytes,
    // one per character.
    throw EVorantis(QStringLiteral("string truncation: o parâmetro %1 aceita até %2 caracteres e "
                                   "recebeu %3")
                        .arg(parametro + 1)
                        .arg(maximo)
                        .arg(texto.size()));
}

QString deTextoDoServidor(const QByteArray& bytes)
{
    return CodePage::deCp1252(bytes);
}

} // namespace

TMensagemEntrada::TMensagemEntrada(Firebird::IMessageMetadata* descrita,
                                   const QList<TValor>& valores, Firebird::IAttachment* anexo,
                                   Firebird::ITransaction* transacao)
{
    Fb::Status st;
    const unsigned quantos = descrita->getCount(&st);
    // The values must match the statement's "?" one to one; a mismatch throws before anything is
    // built.
    if (quantos != static_cast<unsigned>(valores.size()))
        throw EVorantis(QStringLiteral("O comando espera %1 parâmetros e recebeu %2")
                            .arg(quantos)
                            .arg(valores.size()));

    // Converted texts are kept by position so that the second pass copies exactly the bytes whose
    // length the first pass declared.
    QList<QByteArray> textos(valores.size());
    Fb::Ref<Firebird::IMetadataBuilder> construtor(descrita->getBuilder(&st));
    for (unsigned i = 0; i < quantos; ++i) {
        const TValor& valor = valores[static_cast<qsizetype>(i)];
        // & ~1u clears the nullable bit; every type set below puts it back with | 1u, so each
        // field has a null indicator.
        const unsigned tipo = descrita->getType(&st, i) & ~1u;
        // A null keeps its described type because only its flag is written; a blob keeps its type
        // and gets the id of a blob written in the second pass.
        if (valor.IsNull() || tipo == SQL_BLOB) {
            construtor->setType(&st, i, tipo | 1u);
        } else if (valor.ehInteiro()) {
            construtor->setType(&st, i, SQL_INT64 | 1u);
            construtor->setLength(&st, i, sizeof(ISC_INT64));
            construtor->setScale(&st, i, 0);
        } else {
            textos[i] = CodePage::paraCp1252(valor.AsString());
            // A text parameter is limited to its described length; a parameter of any other type
            // given as text is limited to kMaiorVarchar.
            confereTamanho(textos[i], ehTexto(tipo) ? descrita->getLength(&st, i) : kMaiorVarchar,
                           i);
            const unsigned charset =
                ehTexto(tipo) ? descrita->getCharSet(&st, i) : Fb::kCharsetWin1252;
            construtor->setType(&st, i, SQL_VARYING | 1u);
            // The declared length is the text's own but at least 1: an empty string declares 1
            // byte and sends length 0.
            construtor->setLength(&st, i,
                                  static_cast<unsigned>(qMax<qsizetype>(1, textos[i].size())));
            construtor->setCharSet(&st, i, charset);
            construtor->setScale(&st, i, 0);
            construtor->setSubType(&st, i, 0);
        }
    }
    // The buffer, offsets and lengths must follow the built metadata, not the described one; the
    // Ref keeps the built metadata alive as long as the message.
    m_metadados.reset(construtor->getMetadata(&st));
    m_buffer = QByteArray(static_cast<qsizetype>(m_metadados->getMessageLength(&st)), '\0');

    for (unsigned i = 0; i < quantos; ++i) {
        const TValor& valor = valores[static_cast<qsizetype>(i)];
        char* dado = m_buffer.data() + m_metadados->getOffset(&st, i);
        auto* nulo = reinterpret_cast<short*>(m_buffer.data() + m_metadados->getNullOffset(&st, i));
        *nulo = valor.IsNull() ? -1 : 0;
        if (valor.IsNull())
            continue;
        // For a value that is present, the built type is blob, INT64 or VARYING, as chosen in the
        // first pass.
        const unsigned tipo = m_metadados->getType(&st, i) & ~1u;
        if (tipo == SQL_BLOB) {
            // The blob is created in the caller's transaction, and only its ISC_QUAD id is copied
            // into the message.
            const ISC_QUAD id =
                escreveBlob(CodePage::paraCp1252(valor.AsString()), anexo, transacao);
            std::memcpy(dado, &id, sizeof id);
        } else if (tipo == SQL_INT64) {
            const ISC_INT64 numero = valor.AsLargeInt();
            std::memcpy(dado, &numero, sizeof numero);
        } else {
            const QByteArray& texto = textos[i];
            // VARYING layout: a 16-bit byte count followed by the bytes.
            const auto tamanho = static_cast<unsigned short>(texto.size());
            std::memcpy(dado, &tamanho, sizeof tamanho);
            std::memcpy(dado + sizeof tamanho, texto.constData(),
                        static_cast<size_t>(texto.size()));
        }
    }
}

TLeitorDeLinha::TLeitorDeLinha(Firebird::IMessageMetadata* descrita)
{
    Fb::Status st;
    const unsigned quantos = descrita->getCount(&st);
    Fb::Ref<Firebird::IMetadataBuilder> construtor(descrita->getBuilder(&st));
    for (unsigned i = 0; i < quantos; ++i) {
        const unsigned tipo = descrita->getType(&st, i) & ~1u;
        // Only integer types with scale 0 become BIGINT; a scaled number goes to DOUBLE below.
        const int escala = descrita->getScale(&st, i);
        TColuna coluna;
        // The column is named by its alias, or by its field name when the alias is empty.
        coluna.nome = deTextoDoServidor(QByteArray(descrita->getAlias(&st, i)));
        if (coluna.nome.isEmpty())
            coluna.nome = deTextoDoServidor(QByteArray(descrita->getField(&st, i)));
        if (ehTexto(tipo)) {
            // Text columns keep their described length and character set; largura records the
            // described length.
            construtor->setType(&st, i, tipo | 1u);
            coluna.largura = static_cast<int>(descrita->getLength(&st, i));
        } else if (tipo == SQL_BLOB) {
            construtor->setType(&st, i, tipo | 1u);
        } else if (ehNumero(tipo) && escala == 0) {
            construtor->setType(&st, i, SQL_INT64 | 1u);
            construtor->setLength(&st, i, sizeof(ISC_INT64));
            coluna.inteira = true;
        } else if (ehNumero(tipo) || ehReal(tipo)) {
            construtor->setType(&st, i, SQL_DOUBLE | 1u);
            construtor->setLength(&st, i, sizeof(double));
            construtor->setScale(&st, i, 0);
        } else {
            // Every other type is asked of the server as a 64-byte WIN1252 VARCHAR and read back
            // as text.
            construtor->setType(&st, i, SQL_VARYING | 1u);
            construtor->setLength(&st, i, kTamanhoDoTexto);
            construtor->setCharSet(&st, i, Fb::kCharsetWin1252);
            construtor->setScale(&st, i, 0);
        }
        m_colunas.append(coluna);
    }
    m_metadados.reset(construtor->getMetadata(&st));
    // The caller fetches each row into buffer() before calling le.
    m_buffer = QByteArray(static_cast<qsizetype>(m_metadados->getMessageLength(&st)), '\0');
}

QList<TValor> TLeitorDeLinha::le(Firebird::IAttachment* anexo,
                                 Firebird::ITransaction* transacao) const
{
    Fb::Status st;
    QList<TValor> linha;
    linha.reserve(m_colunas.size());
    for (unsigned i = 0; i < static_cast<unsigned>(m_colunas.size()); ++i) {
        // Offsets and null flags come from the built metadata, which has one field for each entry
        // of m_colunas.
        const char* dado = m_buffer.constData() + m_metadados->getOffset(&st, i);
        const auto* nulo = reinterpret_cast<const short*>(m_buffer.constData() +
                                                          m_metadados->getNullOffset(&st, i));
        // Any nonzero indicator means null and yields an empty TValor.
        if (*nulo) {
            linha.append(TValor());
            continue;
        }
        switch (m_metadados->getType(&st, i) & ~1u) {
        case SQL_TEXT: {
            // CHAR arrives padded with blanks to its full length; the loop removes them, so a
            // value of only blanks becomes empty.
            QByteArray texto(dado, static_cast<qsizetype>(m_metadados->getLength(&st, i)));
            while (texto.endsWith(' '))
                texto.chop(1);
            linha.append(TValor::deTexto(deTextoDoServidor(texto)));
            break;
        }
        case SQL_VARYING: {
            unsigned short tamanho = 0;
            // The 16-bit prefix gives the byte count; the bytes after it that the count does not
            // cover are ignored.
            std::memcpy(&tamanho, dado, sizeof tamanho);
            linha.append(
                TValor::deTexto(deTextoDoServidor(QByteArray(dado + sizeof tamanho, tamanho))));
            break;
        }
        case SQL_INT64: {
            ISC_INT64 numero = 0;
            std::memcpy(&numero, dado, sizeof numero);
            linha.append(TValor::deInteiro(numero));
            break;
        }
        case SQL_DOUBLE: {
            double numero = 0;
            std::memcpy(&numero, dado, sizeof numero);
            linha.append(TValor::deReal(numero));
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id{};
            std::memcpy(&id, dado, sizeof id);
            // A blob is read whole with the caller's transaction each time le runs and is returned
            // as text.
            linha.append(TValor::deTexto(deTextoDoServidor(leBlob(id, anexo, transacao))));
            break;
        }
        default:
            // A type the constructor never builds yields a null value.
            linha.append(TValor());
        }
    }
    return linha;
}
