/*
 * Keeps an in-memory copy of every TB_APARELHO_SAT row, in kColunas order. It offers that copy
 * through dataset-style calls and also as a Qt table model. Open moves the state from Fechado to
 * Navegando. Edit, or the first setData or setFieldValue on a browsed row, moves to Editando after
 * saving the row in m_original; Append moves to Inserindo; Post and Cancel return to Navegando.
 * Post writes through the one TConsulta m_comando with INSERT ... RETURNING or a generated UPDATE,
 * Delete sends a DELETE, and each checks the outcome by ID. Every change to the rows, the current
 * row or the state is announced through the model signals, currentRowChanged and stateChanged.
 */
#include "data/CrudAparelhos.h"

#include "common/Erro.h"

namespace
{

// RETURNING ID lets insereLinha read the new key from the row that ExecSQL keeps.
const QString kInsert = QStringLiteral(
    "INSERT INTO TB_APARELHO_SAT (CHAMADA_DLL, CAMINHO_DLL, ASSINATURA, VERSAO, CNPJ_SH, "
    "NUMERO_SERIE, STATUS, AUTORIZACOES, CODIGO_ATIVACAO) VALUES (:CHAMADA_DLL, :CAMINHO_DLL, "
    ":ASSINATURA, :VERSAO, :CNPJ_SH, :NUMERO_SERIE, :STATUS, :AUTORIZACOES, :CODIGO_ATIVACAO) "
    "RETURNING ID");
const QString kDelete = QStringLiteral("DELETE FROM TB_APARELHO_SAT WHERE ID = :ID");
// ID is never written back: flags makes its column read-only, and colunasAlteradas skips it.
const QString kId = QStringLiteral("ID");
// Passes raise it while the window is open; the window never writes it back.
const QString kAutorizacoes = QStringLiteral("AUTORIZACOES");

} // namespace

const QString TCrudAparelhos::kSelect = QStringLiteral("SELECT * FROM TB_APARELHO_SAT");
// The order of this list fixes the model's column order. Open picks each value by name, so the
// table's own column order does not matter.
const QStringList TCrudAparelhos::kColunas = {
    QStringLiteral("ID"),           QStringLiteral("CHAMADA_DLL"),
    QStringLiteral("CAMINHO_DLL"),  QStringLiteral("ASSINATURA"),
    QStringLiteral("VERSAO"),       QStringLiteral("CNPJ_SH"),
    QStringLiteral("NUMERO_SERIE"), QStringLiteral("STATUS"),
    QStringLiteral("AUTORIZACOES"), QStringLiteral("CODIGO_ATIVACAO")};

TCrudAparelhos::TCrudAparelhos(TConexao& conexao, QObject* parent)
    : QAbstractTableModel(parent)
    , m_comando(conexao)
{
}

void TCrudAparelhos::Open()
{
    Close();
    m_comando.setSQL(kSelect);
    // Le reads in a read-only transaction. The values are copied into locals before the model is
    // touched, so a failing query leaves the model closed, because Close already ran.
    m_comando.Le();
    QList<QList<TValor>> linhas;
    for (m_comando.First(); !m_comando.Eof(); m_comando.Next()) {
        QList<TValor> linha;
        for (const QString& nome : kColunas)
            linha.append(m_comando.FieldByName(nome).Value());
        linhas.append(linha);
    }
    QList<TColuna> descricao;
    for (const QString& nome : kColunas) {
        // A column the result does not describe keeps a TColuna with only its name, so largura and
        // inteira take that type's defaults.
        TColuna achada{nome};
        for (const TColuna& c : m_comando.colunas())
            if (c.nome.compare(nome, Qt::CaseInsensitive) == 0)
                achada = c;
        descricao.append(achada);
    }
    // Only the copies are kept; the query's own result is released.
    m_comando.Close();

    beginResetModel();
    m_linhas = linhas;
    m_descricao = descricao;
    m_estado = TEstado::Navegando;
    m_atual = 0;
    m_fim = m_linhas.isEmpty();
    endResetModel();
    emit stateChanged();
    emiteLinhaMudou(RecNo());
}

void TCrudAparelhos::Close()
{
    // Closing a closed model returns early, so no reset or signal is emitted.
    if (m_estado == TEstado::Fechado)
        return;
    beginResetModel();
    m_linhas.clear();
    m_original.clear();
    m_estado = TEstado::Fechado;
    m_atual = 0;
    m_fim = true;
    endResetModel();
    emit stateChanged();
}

void TCrudAparelhos::exigeAtiva() const
{
    if (m_estado == TEstado::Fechado)
        throw EVorantis(QStringLiteral("A lista de aparelhos não está aberta"));
}

void TCrudAparelhos::exigeNavegando() const
{
    exigeAtiva();
    if (m_estado != TEstado::Navegando)
        throw EVorantis(QStringLiteral("Salve ou cancele o aparelho em edição primeiro"));
}

void TCrudAparelhos::First()
{
    exigeNavegando();
    moveTo(0);
}

void TCrudAparelhos::Next()
{
    exigeNavegando();
    // At the last row only m_fim changes, and no currentRowChanged is emitted.
    if (m_atual + 1 < m_linhas.size())
        moveTo(m_atual + 1);
    else
        m_fim = true;
}

void TCrudAparelhos::moveTo(int linha)
{
    exigeNavegando();
    if (m_linhas.isEmpty()) {
        m_fim = true;
        return;
    }
    // Out-of-range rows are clamped. With 3 rows, moveTo(10) makes row 2 current and moveTo(-1)
    // makes row 0 current.
    m_atual = qBound(0, linha, static_cast<int>(m_linhas.size()) - 1);
    m_fim = false;
    emiteLinhaMudou(m_atual);
}

int TCrudAparelhos::coluna(const QString& nome) const
{
    // The match ignores case, and the index returned is the one used in m_linhas rows and in
    // m_descricao.
    for (qsizetype i = 0; i < kColunas.size(); ++i)
        if (kColunas[i].compare(nome, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    throw EVorantis(QStringLiteral("Campo '%1' não encontrado").arg(nome));
}

TCampo TCrudAparelhos::FieldByName(const QString& nome) const
{
    exigeAtiva();
    const int c = coluna(nome);
    if (m_linhas.isEmpty())
        return TCampo(kColunas[c], TValor());
    return TCampo(kColunas[c], m_linhas[m_atual][c]);
}

int TCrudAparelhos::largura(const QString& nome) const
{
    exigeAtiva();
    // m_descricao is built by Open in kColunas order, so the same index applies to it.
    return m_descricao[coluna(nome)].largura;
}

void TCrudAparelhos::setFieldValue(const QString& nome, const TValor& valor)
{
    exigeAtiva();
    const int c = coluna(nome);
    // Only a browsed row needs Edit, which saves its original values; a row already in edit or
    // insert is written directly.
    if (m_estado == TEstado::Navegando)
        Edit();
    m_linhas[m_atual][c] = valor;
    emit dataChanged(index(m_atual, c), index(m_atual, c));
}

void TCrudAparelhos::Append()
{
    exigeNavegando();
    const int nova = static_cast<int>(m_linhas.size());
    beginInsertRows({}, nova, nova);
    // The new row goes at the end with one null value per column. m_original stays empty because
    // an insert has nothing to compare against.
    m_linhas.append(QList<TValor>(kColunas.size()));
    endInsertRows();
    m_atual = nova;
    m_fim = false;
    m_original.clear();
    mudaEstado(TEstado::Inserindo);
    emiteLinhaMudou(m_atual);
    // The hook runs after the state is Inserindo, so its setFieldValue calls write straight into
    // the new row.
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TCrudAparelhos::Edit()
{
    exigeAtiva();
    // Calling Edit on a row already in edit or insert does nothing, so its saved original is kept.
    if (m_estado != TEstado::Navegando)
        return;
    if (m_linhas.isEmpty())
        throw EVorantis(QStringLiteral("Não há aparelho para editar"));
    m_original = m_linhas[m_atual];
    mudaEstado(TEstado::Editando);
}

void TCrudAparelhos::ligaValores(TConsulta& comando) const
{
    const QList<TValor>& linha = m_linhas[m_atual];
    // Every parameter is bound from the current row by its own name. Each :NAME in the text must
    // therefore be a kColunas entry, or coluna raises.
    for (TParametro& parametro : comando.Params())
        parametro.setValue(linha[coluna(parametro.Name())]);
}

void TCrudAparelhos::insereLinha()
{
    m_comando.setSQL(kInsert);
    ligaValores(m_comando);
    m_comando.ExecSQL();
    // The generated key is copied into the local row, so a later edit or delete of this row finds
    // it by ID.
    m_linhas[m_atual][coluna(kId)] = m_comando.FieldByName(kId).Value();
    m_comando.Close();
}

QStringList TCrudAparelhos::colunasAlteradas() const
{
    QStringList alteradas;
    for (qsizetype c = 0; c < kColunas.size(); ++c) {
        const QString& nome = kColunas[c];
        if (nome != kId && nome != kAutorizacoes && m_linhas[m_atual][c] != m_original[c])
            alteradas.append(nome);
    }
    return alteradas;
}

void TCrudAparelhos::atualizaLinha()
{
    const QStringList alteradas = colunasAlteradas();
    // When nothing changed, no statement is sent, yet Post still returns the row to browsing.
    if (alteradas.isEmpty())
        return;
    QStringList atribuicoes;
    for (const QString& nome : alteradas)
        atribuicoes.append(nome + QStringLiteral(" = :") + nome);
    m_comando.setSQL(QStringLiteral("UPDATE TB_APARELHO_SAT SET ") +
                     atribuicoes.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID = :ID"));
    ligaValores(m_comando);
    m_comando.ExecSQL();
    // The throw comes before Post changes the state, so the row stays in edit with its values and
    // its original.
    if (m_comando.RowsAffected() != 1)
        throw EVorantis(QStringLiteral("O aparelho de ID %1 não existe mais no banco de dados")
                            .arg(m_linhas[m_atual][coluna(kId)].AsString()));
}

void TCrudAparelhos::Post()
{
    exigeAtiva();
    // When the insert or update raises, the state and the edited values stay as they are, so the
    // caller can retry Post or Cancel. Post on a browsed row writes nothing and emits nothing.
    if (m_estado == TEstado::Inserindo)
        insereLinha();
    else if (m_estado == TEstado::Editando)
        atualizaLinha();
    else
        return;
    m_original.clear();
    mudaEstado(TEstado::Navegando);
    emit dataChanged(index(m_atual, 0), index(m_atual, columnCount() - 1));
}

void TCrudAparelhos::Cancel()
{
    exigeAtiva();
    if (m_estado == TEstado::Inserindo) {
        beginRemoveRows({}, m_atual, m_atual);
        m_linhas.removeAt(m_atual);
        endRemoveRows();
        // The row before the discarded one becomes current. An appended row at index 3 leaves row
        // 2 current, and the only row leaves 0 with m_fim true.
        m_atual = qMax(0, m_atual - 1);
        m_fim = m_linhas.isEmpty();
        mudaEstado(TEstado::Navegando);
        emiteLinhaMudou(RecNo());
    } else if (m_estado == TEstado::Editando) {
        m_linhas[m_atual] = m_original;
        m_original.clear();
        mudaEstado(TEstado::Navegando);
        emit dataChanged(index(m_atual, 0), index(m_atual, columnCount() - 1));
    }
}

void TCrudAparelhos::Delete()
{
    exigeAtiva();
    // A row that was never inserted is only discarded; the database is not touched.
    if (m_estado == TEstado::Inserindo) {
        Cancel();
        return;
    }
    // Pending edits are dropped first, so the deleted row and the message use the values as
    // loaded.
    if (m_estado == TEstado::Editando)
        Cancel();
    if (m_linhas.isEmpty())
        throw EVorantis(QStringLiteral("Não há aparelho para excluir"));
    m_comando.setSQL(kDelete);
    m_comando.ParamByName(kId).setValue(m_linhas[m_atual][coluna(kId)]);
    m_comando.ExecSQL();
    if (m_comando.RowsAffected() != 1)
        throw EVorantis(QStringLiteral("O aparelho de ID %1 não existe mais no banco de dados")
                            .arg(m_linhas[m_atual][coluna(kId)].AsString()));
    beginRemoveRows({}, m_atual, m_atual);
    m_linhas.removeAt(m_atual);
    endRemoveRows();
    // The row that followed takes the same index. Deleting index 2 of 3 rows leaves row 1 current,
    // and deleting the only row leaves 0 with m_fim true.
    m_atual = qBound(0, m_atual, qMax(0, static_cast<int>(m_linhas.size()) - 1));
    m_fim = m_linhas.isEmpty();
    emiteLinhaMudou(RecNo());
}

void TCrudAparelhos::mudaEstado(TEstado estado)
{
    m_estado = estado;
    emit stateChanged();
}

void TCrudAparelhos::emiteLinhaMudou(int linha)
{
    emit currentRowChanged(linha);
}

int TCrudAparelhos::rowCount(const QModelIndex& parent) const
{
    // The model is flat: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

int TCrudAparelhos::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kColunas.size());
}

QVariant TCrudAparelhos::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas.size())
        return {};
    const TValor& valor = m_linhas[index.row()][index.column()];
    // A null value is shown as an empty string, while the edit role passes the raw variant
    // through.
    if (role == Qt::DisplayRole)
        return valor.IsNull() ? QVariant(QString()) : valor.AsVariant();
    if (role == Qt::EditRole)
        return valor.AsVariant();
    return {};
}

bool TCrudAparelhos::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the edit role on an editable column is accepted, so the ID column always refuses.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (m_estado == TEstado::Fechado)
        return false;
    // Editing a cell of a browsed row makes that row current and puts it in edit. While a row is
    // in edit or insert, cells of other rows are refused.
    if (m_estado == TEstado::Navegando) {
        m_atual = index.row();
        m_fim = false;
        emiteLinhaMudou(m_atual);
        Edit();
    } else if (index.row() != m_atual) {
        return false;
    }
    TValor valor = TValor::deVariant(value);
    // Text entered in an integer column is trimmed and parsed: "  42 " becomes 42 and "" becomes
    // null. Input such as "4a" returns false with the cell unchanged, though the row may already
    // be in edit.
    if (m_descricao[index.column()].inteira && valor.ehTexto()) {
        const QString texto = valor.AsString().trimmed();
        bool ok = texto.isEmpty();
        if (!texto.isEmpty())
            valor = TValor::deInteiro(texto.toLongLong(&ok));
        else
            valor = TValor();
        if (!ok)
            return false;
    }
    // An unchanged value returns true without emitting dataChanged.
    if (m_linhas[m_atual][index.column()] == valor)
        return true;
    m_linhas[m_atual][index.column()] = valor;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TCrudAparelhos::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() != coluna(kId))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TCrudAparelhos::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical)
        return section + 1;
    // Titles set through setHeaderData take precedence over the column names.
    if (m_titulos.contains(section))
        return m_titulos.value(section);
    if (section >= 0 && section < kColunas.size())
        return kColunas[section];
    return {};
}

bool TCrudAparelhos::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= kColunas.size())
        return false;
    m_titulos.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}
