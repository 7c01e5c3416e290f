#pragma once

#include <QString>
#include <QVariant>
#include <variant>

// One value read from or bound to the database: null, a whole number, a real number or text.
class TValor final
{
public:
    TValor() = default;
    static TValor deTexto(QString texto) { return TValor(Dado(std::move(texto))); }
    static TValor deInteiro(qint64 numero) { return TValor(Dado(numero)); }
    static TValor deReal(double numero) { return TValor(Dado(numero)); }
    // QVariant() and a null QVariant give null; integers, reals and anything else become text.
    static TValor deVariant(const QVariant& valor);

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_dado); }
    bool ehTexto() const { return std::holds_alternative<QString>(m_dado); }
    bool ehInteiro() const { return std::holds_alternative<qint64>(m_dado); }

    // Null reads as "" and 0. Text that is not a number raises EVorantis on the numeric reads.
    QString AsString() const;
    qint64 AsLargeInt() const;
    qint32 AsInteger() const;
    QVariant AsVariant() const;

    bool operator==(const TValor&) const = default;

private:
    using Dado = std::variant<std::monostate, qint64, double, QString>;
    explicit TValor(Dado dado)
        : m_dado(std::move(dado))
    {
    }
    Dado m_dado;
};

// A column of the current row, read by name.
class TCampo final
{
public:
    TCampo(QString nome, TValor valor)
        : m_nome(std::move(nome))
        , m_valor(std::move(valor))
    {
    }

    const QString& FieldName() const { return m_nome; }
    const TValor& Value() const { return m_valor; }
    bool IsNull() const { return m_valor.IsNull(); }
    QString AsString() const { return m_valor.AsString(); }
    qint32 AsInteger() const { return m_valor.AsInteger(); }
    qint64 AsLargeInt() const { return m_valor.AsLargeInt(); }

private:
    QString m_nome;
    TValor m_valor;
};

// A named parameter of a statement; it stays null until a value is bound.
class TParametro final
{
public:
    explicit TParametro(QString nome)
        : m_nome(std::move(nome))
    {
    }

    const QString& Name() const { return m_nome; }
    const TValor& Value() const { return m_valor; }
    void setAsString(const QString& texto) { m_valor = TValor::deTexto(texto); }
    void setAsInteger(qint64 numero) { m_valor = TValor::deInteiro(numero); }
    void setValue(TValor valor) { m_valor = std::move(valor); }
    void Clear() { m_valor = TValor(); }

private:
    QString m_nome;
    TValor m_valor;
};
