#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QXmlStreamReader>

// Walks a CF-e document element by element and reads its values, keeping the path of the
// element at hand so that every failure names the element and the value at fault. Every
// failure throws EVorantis.
//
// Each element entered by proximoFilho() is left by texto(), pular() or by the loop over its
// own children ending (proximoFilho() returning false).
class TLeitorXml final
{
public:
    explicit TLeitorXml(const QString& documento);

    // Enters the root element and checks its name.
    void entraNaRaiz(const QString& raizEsperada);

    // Enters the next child of the current element; false when the current element ends.
    bool proximoFilho();

    QStringView nome() const { return m_xml.name(); }
    bool temAtributo(const QString& nome) const;
    QString atributo(const QString& nome) const;

    // Replaces the name of the current element in the path given by failures ("det[3]").
    void rotulaAtual(const QString& rotulo);

    // The text of the current element, which must hold no elements; leaves it.
    QString texto();
    double decimal();
    int inteiro();
    QDate data();
    QTime hora();
    // The trimmed text of the current element, which must be one of these codes; empty when
    // the element is.
    QString escolha(const QStringList& validos);

    // Leaves the current element and all it holds unread.
    void pular();

    // After the root element: the rest of the document must be well formed.
    void confereFim();

    // Fails naming the current element.
    [[noreturn]] void falhaValor(const QString& valor, const QString& esperado) const;
    [[noreturn]] void falha(const QString& motivo) const;

private:
    QString caminho() const;
    QString textoDoAtual();
    void confereLeitura();

    QXmlStreamReader m_xml;
    QStringList m_caminho;
    bool m_raizLida = false;
};
