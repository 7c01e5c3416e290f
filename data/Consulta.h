#pragma once

#include "data/Conexao.h"
#include "data/MensagemFb.h"
#include "data/TextoSql.h"
#include "data/Valor.h"

#include <QList>
#include <QString>

// A statement object that keeps its state between calls: its text, its named parameters and,
// after a run that returned rows, an open result with a current row. The whole result is read
// when the statement runs and its transaction is committed at once, so walking it never holds
// anything on the server and other statements may run in the middle of a walk.
class TConsulta final
{
public:
    explicit TConsulta(TConexao& conexao);
    TConsulta(const TConsulta&) = delete;
    TConsulta& operator=(const TConsulta&) = delete;

    // Replacing the text closes the object and makes a fresh, null parameter for every
    // ":NAME" in it.
    void setSQL(const QString& texto);
    const QString& SQL() const { return m_texto; }
    void clearSQL() { setSQL(QString()); }

    QList<TParametro>& Params() { return m_parametros; }
    void clearParams() { m_parametros.clear(); }
    // Raises EVorantis when the text has no parameter of that name.
    TParametro& ParamByName(const QString& nome);

    // Runs a statement that returns rows and moves to the first row.
    void Open();
    // The same for a statement that only reads, in a read-only transaction.
    void Le();
    // Runs any statement; rows it returns (INSERT ... RETURNING) are kept as by Open.
    void ExecSQL();
    // Runs any statement inside a transaction that the caller holds (TConexao::executa), so that
    // several statements commit or fail together.
    void ExecSQLEm(TConexao::Trabalho& aTrabalho);
    void Close();
    bool Active() const { return m_ativa; }
    qint64 RowsAffected() const { return m_afetadas; }

    // The columns of the last result and their descriptions; cleared by clearFields and by Close.
    const QList<TColuna>& colunas() const { return m_colunas; }
    void clearFields();

    void First();
    void Next();
    bool Eof() const { return m_fim; }
    bool IsEmpty() const { return m_linhas.isEmpty(); }
    int RecordCount() const { return static_cast<int>(m_linhas.size()); }
    // Position of the current row, from 0; -1 when there is none.
    int RecNo() const { return m_linhas.isEmpty() ? -1 : m_atual; }

    // A column of the current row; null when the result is empty. Raises EVorantis for a column
    // the result does not have or an object that is not open.
    TCampo FieldByName(const QString& nome) const;
    TCampo Fields(int indice) const;
    int FieldCount() const { return static_cast<int>(m_colunas.size()); }

private:
    void roda(bool exigeLinhas, bool soLeitura = false);
    void rodaEm(TConexao::Trabalho& aTrabalho, bool exigeLinhas);
    int indiceDaColuna(const QString& nome) const;

    TConexao& m_conexao;
    QString m_texto;
    TTextoSql m_analise;
    QList<TParametro> m_parametros;
    QList<TColuna> m_colunas;
    QList<QList<TValor>> m_linhas;
    int m_atual = 0;
    bool m_fim = true;
    bool m_ativa = false;
    qint64 m_afetadas = 0;
};
