#pragma once

#include "data/DataModule.h"
#include "gui/cadastro/CadastroAparelho.h"
#include "gui/widgets/Mensagens.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failure messages for rows read back from the database.
inline void PrintTo(const QVariantMap& linha, std::ostream* saida)
{
    *saida << '{';
    for (auto it = linha.cbegin(); it != linha.cend(); ++it)
        *saida << ' ' << it.key().toStdString() << '=' << it.value().toString().toStdString();
    *saida << " }";
}

// A working folder pointed at a database of the test's own, the persistence module on it, dialog
// answers the test gives, and the registry window once abre() shows it. The window goes first and
// the module before the database.
class ComJanela : public ::testing::Test
{
protected:
    ComJanela() { dm = &modulo; }
    ~ComJanela() override
    {
        frm.reset();
        dm = nullptr;
    }

    void abre()
    {
        frm = std::make_unique<TfrmCadastroAparelho>([] { return false; });
        frm->show();
    }

    template <typename T> T* campo(const char* nome) const
    {
        T* achado = frm->findChild<T*>(QLatin1StringView(nome));
        if (!achado)
            ADD_FAILURE() << "no control " << nome;
        return achado;
    }

    QTableView* grade() const { return campo<QTableView>("dbgrd1"); }

    // The grid as the operator reads it, one row of its four columns' texts per entry.
    QList<QStringList> linhasDaGrade() const
    {
        QList<QStringList> linhas;
        const QAbstractItemModel* modelo = grade()->model();
        for (int linha = 0; linha < modelo->rowCount(); ++linha) {
            QStringList textos;
            for (int coluna = 0; coluna < modelo->columnCount(); ++coluna)
                textos.append(modelo->index(linha, coluna).data().toString());
            linhas.append(textos);
        }
        return linhas;
    }

    void clicaLinha(int linha) const
    {
        const QModelIndex indice = grade()->model()->index(linha, 1);
        QTest::mouseClick(grade()->viewport(), Qt::LeftButton, {},
                          grade()->visualRect(indice).center());
    }

    void clica(const char* botao) const
    {
        QTest::mouseClick(campo<QWidget>(botao), Qt::LeftButton);
    }

    // Replaces the text of a bound edit as the operator would type it.
    static void digita(QLineEdit* edt, const QString& texto)
    {
        edt->selectAll();
        if (texto.isEmpty())
            QTest::keyClick(edt, Qt::Key_Backspace);
        else
            QTest::keyClicks(edt, texto);
    }

    QList<QVariantMap> aparelhosNoBanco()
    {
        return banco.consulta(QStringLiteral("SELECT * FROM TB_APARELHO_SAT ORDER BY ID"));
    }

    DiretorioDeTrabalho trabalho;
    BancoDeTeste banco;
    Tdm modulo;
    Mensagens::RespostasDeTeste respostas;
    PastaDeTeste arquivos;
    std::unique_ptr<TfrmCadastroAparelho> frm;
};
