/*
 * Copies a device row's column values into the check box, combo boxes and line edits bound to it,
 * and back again. The write-back compares each control with the value the row held when loaded and
 * calls setData only when the operator's choice differs. Editors of any other kind go to the
 * standard delegate behaviour.
 */
#include "gui/cadastro/CamposDoAparelho.h"

#include "data/Letras.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

void TCamposDoAparelho::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString valor = index.data(Qt::EditRole).toString();
    if (auto* chk = qobject_cast<QCheckBox*>(editor)) {
        // Only a value equal to kAparelhoAtivo checks the box; every other value, a null one
        // included, leaves it unchecked.
        chk->setChecked(valor == Letras::kAparelhoAtivo);
    } else if (auto* cbb = qobject_cast<QComboBox*>(editor)) {
        if (cbb->isEditable())
            cbb->setEditText(valor);
        else
            cbb->setCurrentIndex(cbb->findText(valor));
    } else if (auto* edt = qobject_cast<QLineEdit*>(editor)) {
        edt->setText(valor);
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void TCamposDoAparelho::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const
{
    const QString carregado = index.data(Qt::EditRole).toString();
    QString valor;
    if (auto* chk = qobject_cast<QCheckBox*>(editor)) {
        // A status other than "A" or "I" shows unchecked; it changes only when clicked.
        if (chk->isChecked() == (carregado == Letras::kAparelhoAtivo))
            return;
        valor = chk->isChecked() ? Letras::kAparelhoAtivo : Letras::kAparelhoInativo;
    } else if (auto* cbb = qobject_cast<QComboBox*>(editor)) {
        // A value outside a choice-only list shows as no choice; it stays until one is made.
        if (!cbb->isEditable() && cbb->currentIndex() == cbb->findText(carregado))
            return;
        // An editable combo always writes its text back, since it can show any value and needs no
        // unchanged test.
        valor = cbb->currentText();
    } else if (auto* edt = qobject_cast<QLineEdit*>(editor)) {
        valor = edt->text();
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The test looks at the stored variant and not at its string, because a null column and an
    // empty string both read as "" through toString.
    if (valor.isEmpty() && index.data(Qt::EditRole).isNull())
        return;
    model->setData(index, valor, Qt::EditRole);
}
