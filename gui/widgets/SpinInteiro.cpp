/*
 * An integer spin box with relaxed parsing. Every text passes validate as long as it has only
 * digits, signs and the decimal separator. valueFromText turns any text into a number within the
 * bounds, and fixup rewrites the box's text to that number.
 */
#include "gui/widgets/SpinInteiro.h"

#include "common/Regional.h"

#include <QLineEdit>
#include <algorithm>

TSpinInteiro::TSpinInteiro(QWidget* parent)
    : QSpinBox(parent)
{
}

int TSpinInteiro::valor() const
{
    // Reads the editor's text directly, so it includes typing that has not been committed yet.
    return valueFromText(lineEdit()->text());
}

QValidator::State TSpinInteiro::validate(QString& texto, int& posicao) const
{
    Q_UNUSED(posicao);
    for (const QChar c : std::as_const(texto)) {
        const bool digito = c >= u'0' && c <= u'9';
        if (!digito && c != u'+' && c != u'-' && c != Regional::kSeparadorDecimal)
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

int TSpinInteiro::valueFromText(const QString& texto) const
{
    bool inteiro = false;
    // With the range 1..100, "150" gives 100, while "2,5" and "" fail to convert and give 1.
    // toLongLong accepts a leading sign.
    const qlonglong numero = texto.trimmed().toLongLong(&inteiro);
    if (!inteiro)
        return minimum();
    return static_cast<int>(std::clamp<qlonglong>(numero, minimum(), maximum()));
}

void TSpinInteiro::fixup(QString& texto) const
{
    texto = textFromValue(valueFromText(texto));
}
