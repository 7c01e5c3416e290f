/*
 * Presents a flat source model through a chosen list of columns, where each proxy column reads the
 * source column named by its Coluna entry. Proxy rows are source rows, one for one, with no tree
 * below them. setSourceModel relays the source's reset, row and layout signals so attached views
 * stay in step. marcaLinha stores the single marked row and its indicator, which headerData draws
 * in the vertical header. Every item is read-only.
 */
#include "gui/cadastro/ColunasDaGrade.h"

TColunasDaGrade::TColunasDaGrade(QList<Coluna> colunas, QObject* parent)
    : QAbstractProxyModel(parent)
    , m_colunas(std::move(colunas))
{
}

void TColunasDaGrade::setSourceModel(QAbstractItemModel* fonte)
{
    // The reset brackets the swap so that views drop every index into the old source before the
    // new one becomes current.
    beginResetModel();
    // Connections to a previous source are cut first, so its later signals no longer reach this
    // proxy.
    for (const QMetaObject::Connection& ligacao : std::as_const(m_ligacoes))
        disconnect(ligacao);
    m_ligacoes.clear();
    QAbstractProxyModel::setSourceModel(fonte);
    if (fonte) {
        using M = QAbstractItemModel;
        m_ligacoes = {
            connect(fonte, &M::modelAboutToBeReset, this, [this] { beginResetModel(); }),
            connect(fonte, &M::modelReset, this, [this] { endResetModel(); }),
            connect(fonte, &M::rowsAboutToBeInserted, this,
                    [this](const QModelIndex&, int primeira, int ultima) {
                        // Row numbers pass through unchanged because proxy row n is source row n;
                        // the parent is ignored since both models are flat.
                        beginInsertRows({}, primeira, ultima);
                    }),
            connect(fonte, &M::rowsInserted, this, [this] { endInsertRows(); }),
            connect(fonte, &M::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex&, int primeira, int ultima) {
                        beginRemoveRows({}, primeira, ultima);
                    }),
            connect(fonte, &M::rowsRemoved, this, [this] { endRemoveRows(); }),
            connect(fonte, &M::layoutAboutToBeChanged, this, [this] { layoutAboutToBeChanged(); }),
            connect(fonte, &M::layoutChanged, this, [this] { layoutChanged(); }),
            connect(fonte, &M::dataChanged, this, &TColunasDaGrade::dadosMudaram),
        };
    }
    endResetModel();
}

void TColunasDaGrade::dadosMudaram(const QModelIndex& inicio, const QModelIndex& fim)
{
    if (!inicio.isValid() || !fim.isValid() || m_colunas.isEmpty())
        return;
    // Any change in source rows is reported across every shown column, because the changed source
    // columns may sit anywhere in this column order, or not be shown at all. For source rows 2 to
    // 4 with three columns, the span is (2,0) to (4,2). An empty column list is skipped, since
    // column -1 would give an invalid index.
    emit dataChanged(index(inicio.row(), 0), index(fim.row(), columnCount() - 1));
}

void TColunasDaGrade::marcaLinha(int linha, Indicador indicador)
{
    // Both the old and the new header row are repainted. Marking row 3 after row 1 emits for 1,
    // then for 3. Re-marking row 3 with a new indicator emits once. A row out of range, such as -1
    // used to clear the mark, emits nothing.
    const int anterior = m_linhaMarcada;
    m_linhaMarcada = linha;
    m_indicador = indicador;
    const int linhas = rowCount();
    if (anterior >= 0 && anterior < linhas)
        emit headerDataChanged(Qt::Vertical, anterior, anterior);
    if (linha >= 0 && linha < linhas && linha != anterior)
        emit headerDataChanged(Qt::Vertical, linha, linha);
}

QModelIndex TColunasDaGrade::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TColunasDaGrade::parent(const QModelIndex&) const
{
    return {};
}

int TColunasDaGrade::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    return sourceModel()->rowCount();
}

int TColunasDaGrade::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_colunas.size());
}

QModelIndex TColunasDaGrade::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    // The column is translated through the list. With columns {fonte 2, fonte 0}, proxy (5,0) maps
    // to source (5,2).
    return sourceModel()->index(proxyIndex.row(), m_colunas[proxyIndex.column()].fonte);
}

QModelIndex TColunasDaGrade::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    // The first proxy column showing that source column wins. A source column that is not shown
    // maps to an invalid index, so its changes never reach a view through this mapping.
    for (qsizetype i = 0; i < m_colunas.size(); ++i)
        if (m_colunas[i].fonte == sourceIndex.column())
            return index(sourceIndex.row(), static_cast<int>(i));
    return {};
}

QVariant TColunasDaGrade::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The column's own horizontal alignment is combined with vertical centring. Every other role
    // is read from the source cell through mapToSource.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_colunas[index.column()].alinhamento | Qt::AlignVCenter);
    return QAbstractProxyModel::data(index, role);
}

QVariant TColunasDaGrade::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Only the marked row gets header text, and only for the display role, so every other row
        // shows a blank header.
        if (role != Qt::DisplayRole || section != m_linhaMarcada)
            return {};
        switch (m_indicador) {
        case Indicador::Navegando:
            return QStringLiteral("▶");
        case Indicador::Editando:
            return QStringLiteral("I");
        case Indicador::Inserindo:
            return QStringLiteral("*");
        case Indicador::Nenhum:
            break;
        }
        return {};
    }
    if (section < 0 || section >= m_colunas.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_colunas[section].titulo;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_colunas[section].alinhamento | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TColunasDaGrade::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsEditable is left out, so the grid cannot edit cells in place.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
