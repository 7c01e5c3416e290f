#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <utility>

class THistograma;

// Writes the Prometheus text exposition format, version 0.0.4: each family's HELP and TYPE lines,
// then its samples.
class TTextoPrometheus final
{
public:
    // aAjuda is written as it is: backslashes and line feeds have no place in it.
    void familia(const char* aNome, const char* aTipo, const char* aAjuda);

    // aRotulos: the labels already written as name="value",... (see rotulos()).
    void amostra(const char* aNome, const QByteArray& aRotulos, qint64 aValor);
    // The histogram's _bucket samples (cumulative, with le in seconds), _sum in seconds and
    // _count, under the family aNome.
    void histograma(const char* aNome, const QByteArray& aRotulos, const THistograma& aHistograma);

    const QByteArray& texto() const { return m_texto; }

    // A label's value as the format wants it: backslash, double quote and line feed escaped.
    static QByteArray valorDeRotulo(const QString& aValor);
    // name="value",... with each value escaped.
    static QByteArray rotulos(std::initializer_list<std::pair<const char*, QString>> aRotulos);

private:
    void linha(const char* aNome, const char* aSufixo, const QByteArray& aRotulos,
               const QByteArray& aValor);

    QByteArray m_texto;
};
