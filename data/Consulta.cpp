/*
 * Runs one SQL text against the connection and keeps its whole result in memory as rows of values,
 * with a cursor over them. setSQL parses the text into named parameters. Open, Le and ExecSQL all
 * go through roda, which hands rodaEm to the connection to run inside a transaction of its own.
 * ExecSQLEm runs rodaEm inside a transaction the caller already holds. rodaEm binds the values by
 * position, takes a prepared statement from the connection's cache, reads every row or executes
 * once, and only then replaces the stored columns and rows that First, Next and Fields walk.
 */
#include "data/Consulta.h"

#include "common/CodePage.h"
#include "common/Erro.h"
#include "data/Conexao.h"

#include <ibase.h>

TConsulta::TConsulta(TConexao& conexao)
    : m_conexao(conexao)
{
}

void TConsulta::setSQL(const QString& texto)
{
    // Closing first means no rows or columns of the previous text survive the change of text.
    Close();
    m_texto = texto;
    m_analise = TTextoSql::analisa(texto);
    m_parametros.clear();
    // Values set on the old parameters are lost here; each name the analysis reports gets a new
    // parameter.
    for (const QString& nome : std::as_const(m_analise.nomes))
        m_parametros.append(TParametro(nome));
}

TParametro& TConsulta::ParamByName(const QString& nome)
{
    // The wanted name is upper-cased and then compared exactly, so ':id' and ':ID' find the same
    // parameter, but only if it was stored in upper case.
    const QString procurado = nome.toUpper();
    for (TParametro& parametro : m_parametros)
        if (parametro.Name() == procurado)
            return parametro;
    throw EVorantis(QStringLiteral("Parâmetro '%1' não encontrado").arg(nome));
}

void TConsulta::Open()
{
    // exigeLinhas = true makes rodaEm refuse a statement that has no output columns.
    roda(true);
}

void TConsulta::Le()
{
    // soLeitura routes the work through m_conexao.le instead of m_conexao.executa.
    roda(true, true);
}

void TConsulta::ExecSQL()
{
    roda(false);
}

void TConsulta::Close()
{
    m_linhas.clear();
    m_colunas.clear();
    m_atual = 0;
    m_fim = true;
    m_ativa = false;
}

// Unlike Close, this leaves m_atual and m_fim as they were.
void TConsulta::clearFields()
{
    m_colunas.clear();
    m_linhas.clear();
    m_ativa = false;
}

void TConsulta::roda(bool exigeLinhas, bool soLeitura)
{
    Close();
    // The lambda captures by reference, which is valid because le and executa run it before roda
    // returns.
    const auto trabalho = [&](TConexao::Trabalho& t) {
        rodaEm(t, exigeLinhas);
    };
    if (soLeitura)
        m_conexao.le(trabalho);
    else
        m_conexao.executa(trabalho);
}

void TConsulta::ExecSQLEm(TConexao::Trabalho& aTrabalho)
{
    // No transaction is opened here; whatever the caller's Trabalho does with its transaction
    // decides whether this statement is kept.
    Close();
    rodaEm(aTrabalho, false);
}

void TConsulta::rodaEm(TConexao::Trabalho& t, bool exigeLinhas)
{
    if (m_texto.trimmed().isEmpty())
        throw EVorantis(QStringLiteral("O texto do comando está vazio"));

    QList<TValor> valores;
    // There is one entry per placeholder, in order, so a name used twice is bound twice. An
    // unknown name raises in ParamByName before anything reaches the server.
    for (const QString& nome : std::as_const(m_analise.nomesPorPosicao))
        valores.append(ParamByName(nome).Value());
    // These same cp1252 bytes are the cache key for obtem and for esquece.
    const QByteArray texto = CodePage::paraCp1252(m_analise.posicional);

    // The results are collected in locals. A failure therefore leaves the object as Close left it,
    // with no partial result.
    QList<TColuna> colunas;
    QList<QList<TValor>> linhas;
    qint64 afetadas = 0;
    TComandosPreparados::TPreparado& preparado =
        m_conexao.preparados().obtem(t.anexo, t.transacao, texto);
    Fb::Status st;
    try {
        Fb::chama([&] {
            TLeitorDeLinha leitor(preparado.saida.get());
            // This check runs before any input is bound.
            if (exigeLinhas && !leitor.temColunas())
                throw EVorantis(QStringLiteral("O comando não devolve linhas"));
            TMensagemEntrada entrada(preparado.entrada.get(), valores, t.anexo, t.transacao);
            colunas = leitor.colunas();
            Firebird::IStatement* comando = preparado.comando.get();
            if (preparado.temCursor) {
                Fb::Ref<Firebird::IResultSet> cursor(
                    comando->openCursor(&st, t.transacao, entrada.metadados(), entrada.buffer(),
                                        leitor.metadados(), 0));
                // Every row is read now, until fetchNext returns anything other than RESULT_OK, so
                // the cursor can be closed right away.
                while (cursor->fetchNext(&st, leitor.buffer()) == Firebird::IStatus::RESULT_OK)
                    linhas.append(leitor.le(t.anexo, t.transacao));
                cursor->close(&st);
                cursor.solta();
            } else {
                // This flag is set before execute, so it is already true if execute raises.
                t.enviado = true;
                comando->execute(&st, t.transacao, entrada.metadados(), entrada.buffer(),
                                 leitor.temColunas() ? leitor.metadados() : nullptr,
                                 leitor.temColunas() ? leitor.buffer() : nullptr);
                // A statement without a cursor that still has columns, such as INSERT ...
                // RETURNING, yields exactly one row.
                if (leitor.temColunas())
                    linhas.append(leitor.le(t.anexo, t.transacao));
                afetadas = static_cast<qint64>(comando->getAffectedRecords(&st));
            }
        });
    } catch (const Fb::EFirebird&) {
        // A statement the server refused may have been the one that was no longer valid.
        m_conexao.preparados().esquece(texto);
        throw;
    }

    m_colunas = colunas;
    m_linhas = linhas;
    m_afetadas = afetadas;
    // A plain UPDATE or DELETE has no columns, so it leaves the object inactive, and FieldByName
    // then raises.
    m_ativa = !m_colunas.isEmpty();
    First();
}

void TConsulta::First()
{
    m_atual = 0;
    m_fim = m_linhas.isEmpty();
}

void TConsulta::Next()
{
    // Next never moves past the last row; it only sets m_fim. Fields therefore still reads the
    // last row after Eof.
    if (m_atual + 1 < m_linhas.size())
        ++m_atual;
    else
        m_fim = true;
}

int TConsulta::indiceDaColuna(const QString& nome) const
{
    if (!m_ativa)
        throw EVorantis(QStringLiteral("A consulta não está aberta ao ler o campo '%1'").arg(nome));
    for (qsizetype i = 0; i < m_colunas.size(); ++i)
        if (m_colunas[i].nome.compare(nome, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    throw EVorantis(QStringLiteral("Campo '%1' não encontrado").arg(nome));
}

TCampo TConsulta::FieldByName(const QString& nome) const
{
    return Fields(indiceDaColuna(nome));
}

TCampo TConsulta::Fields(int indice) const
{
    if (indice < 0 || indice >= m_colunas.size())
        throw EVorantis(QStringLiteral("Não há campo na posição %1").arg(indice));
    const QString& nome = m_colunas[indice].nome;
    if (m_linhas.isEmpty())
        return TCampo(nome, TValor());
    return TCampo(nome, m_linhas[m_atual][indice]);
}
