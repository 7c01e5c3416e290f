#pragma once

#include <QSpinBox>

// Integer spin box that reads its text the way the operator expects: only digits, signs and the
// decimal comma can be typed, text that is not a whole number counts as the lower bound, and a
// number outside the range counts as (and, once the box is left, shows) the nearest bound.
class TSpinInteiro final : public QSpinBox
{
    Q_OBJECT

public:
    explicit TSpinInteiro(QWidget* parent = nullptr);

    // The value the text stands for right now, within the bounds.
    int valor() const;

protected:
    QValidator::State validate(QString& texto, int& posicao) const override;
    int valueFromText(const QString& texto) const override;
    void fixup(QString& texto) const override;
};
