#pragma once

#include <QStyledItemDelegate>

// Moves values between a device row and the edits bound to it: the "in use" check box holds
// "A" or "I", a choice-only list shows nothing for a value outside its items, and a box left
// empty keeps a null column null. A control the operator left alone leaves its column as
// loaded, even when it cannot show that value.
class TCamposDoAparelho final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};
