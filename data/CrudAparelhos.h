#pragma once

#include "data/Consulta.h"
#include "data/Valor.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>

class TConexao;

// The editable list of every row of TB_APARELHO_SAT behind the registry window, and the table
// model through which a QTableView and a QDataWidgetMapper show and edit it. Rows are appended,
// edited and deleted one at a time; Post and Delete write that single row at once, locating it
// by ID. An edit writes only the columns it changed, and never the authorisation count, which
// passes raise meanwhile. Failures of the database reach the caller unchanged.
class TCrudAparelhos final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class TEstado { Fechado, Navegando, Editando, Inserindo };

    explicit TCrudAparelhos(TConexao& conexao, QObject* parent = nullptr);

    // Runs whenever a new row is started, to fill its defaults.
    std::function<void(TCrudAparelhos&)> OnNewRecord;

    static const QString kSelect;
    static const QStringList kColunas;

    void Open();
    void Close();
    bool Active() const { return m_estado != TEstado::Fechado; }
    TEstado State() const { return m_estado; }

    int RecordCount() const { return static_cast<int>(m_linhas.size()); }
    bool IsEmpty() const { return m_linhas.isEmpty(); }
    // Position of the current row, from 0; -1 when there is none.
    int RecNo() const { return m_linhas.isEmpty() ? -1 : m_atual; }
    void First();
    void Next();
    bool Eof() const { return m_fim; }
    // Makes another row current; refused while a row is being edited or appended.
    void moveTo(int linha);

    TCampo FieldByName(const QString& coluna) const;
    // Sets a column of the current row; a row being browsed is put into edit first.
    void setFieldValue(const QString& coluna, const TValor& valor);
    // The most characters a text column holds; 0 for numeric columns.
    int largura(const QString& coluna) const;

    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int linha);
    void stateChanged();

private:
    int coluna(const QString& nome) const;
    void exigeAtiva() const;
    void exigeNavegando() const;
    void insereLinha();
    void atualizaLinha();
    // The columns of the row being edited that differ from what was loaded.
    QStringList colunasAlteradas() const;
    void ligaValores(TConsulta& comando) const;
    void mudaEstado(TEstado estado);
    void emiteLinhaMudou(int linha);

    TConsulta m_comando;
    TEstado m_estado = TEstado::Fechado;
    QList<QList<TValor>> m_linhas;
    QList<TColuna> m_descricao;
    QList<TValor> m_original;
    QHash<int, QVariant> m_titulos;
    int m_atual = 0;
    bool m_fim = true;
};
