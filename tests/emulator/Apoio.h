#pragma once

#include "BibliotecaSat.h"
#include "support/Ambiente.h"
#include "support/emulador/DispositivoEmulado.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Lets failure messages stream Qt's text types.
std::ostream& operator<<(std::ostream& saida, const QString& texto);
std::ostream& operator<<(std::ostream& saida, const QByteArray& bytes);

inline constexpr const char* codigoAtivacao = "12345678";

// A file of tests/samples, as bytes.
QByteArray amostra(const char* nome);

// One item of a sale built for a test; the tax groups are given as XML text.
struct ItemVenda {
    QString qCom = QStringLiteral("1.0000");
    QString vUnCom = QStringLiteral("2.00");
    QString indRegra = QStringLiteral("A");
    QString vDesc;
    QString vOutro;
    QString imposto =
        QStringLiteral("<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
                       "<PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN><CST>49</CST></"
                       "COFINSSN></COFINS>");
};

// A sale for the device of ConfiguracaoEmulador::pronta(), in the application layout.
// `total` is the content of the total group, `pagamentos` that of pgto, `dest` that of dest.
QByteArray documentoVenda(
    const QList<ItemVenda>& itens = {ItemVenda()},
    const QString& pagamentos = QStringLiteral("<MP><cMP>01</cMP><vMP>1000.00</vMP></MP>"),
    const QString& total = QString(), const QString& dest = QString());

// The cancellation of the sale with that key ("CFe" + 44 digits), in the application layout.
QByteArray documentoCancelamento(const QString& chave);

// The texts of every element of that name, in document order.
QStringList valoresDe(const QByteArray& xml, const QString& elemento);
// The value of an attribute of the first element of that name.
QString atributoDe(const QByteArray& xml, const QString& elemento, const QString& atributo);

// The check digit of a 43-digit key body by the rule of the standard, written here on its
// own to judge the emulator's keys.
int digitoDaChave(const QString& corpo);

// A device folder in a temporary folder, with the library loaded.
class EmuladorTest : public ::testing::Test
{
protected:
    explicit EmuladorTest(
        const ConfiguracaoEmulador& configuracao = ConfiguracaoEmulador::pronta());

    BibliotecaSat& sat() { return *m_biblioteca; }
    void recarrega();
    void descarrega() { m_biblioteca.reset(); }

    RespostaSat vende(const QByteArray& documento, int sessao = 4242);
    RespostaSat cancela(const QString& chave, int sessao = 4343);
    // Changes the device's settings through the fixture.
    template <typename F> void altera(F mudanca)
    {
        ConfiguracaoEmulador c = aparelho.configuracao();
        mudanca(c);
        aparelho.altera(c);
    }

    PastaDeTeste pasta;
    DispositivoEmulado aparelho;

private:
    std::unique_ptr<BibliotecaSat> m_biblioteca;
};
