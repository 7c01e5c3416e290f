#pragma once

#include <QAbstractProxyModel>
#include <QList>

// Shows some columns of a flat table model, in an order of its own, with their own titles and
// alignment. The vertical header marks the current row the way a data grid's indicator does.
class TColunasDaGrade final : public QAbstractProxyModel
{
    Q_OBJECT

public:
    struct Coluna {
        int fonte;
        QString titulo;
        Qt::Alignment alinhamento;
    };

    enum class Indicador { Nenhum, Navegando, Editando, Inserindo };

    explicit TColunasDaGrade(QList<Coluna> colunas, QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* fonte) override;
    void marcaLinha(int linha, Indicador indicador);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void dadosMudaram(const QModelIndex& inicio, const QModelIndex& fim);

    QList<Coluna> m_colunas;
    QList<QMetaObject::Connection> m_ligacoes;
    int m_linhaMarcada = -1;
    Indicador m_indicador = Indicador::Nenhum;
};
