/*
 * Applies the program's style. It registers the style resource, maps the font families, then opens
 * the style sheet, using the built-in one when no resource is given. Only when the sheet opens
 * does it switch to the Fusion style and install the sheet. Otherwise it shows an error and
 * returns false, leaving the look as it was.
 */
#include "gui/Estilo.h"

#include "gui/widgets/Aparencia.h"
#include "gui/widgets/Mensagens.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

static void carregaRecursosDeEstilo()
{
    Q_INIT_RESOURCE(estilo);
}

bool aplicaEstilo(QApplication& aAplicacao, const QString& aRecurso)
{
    carregaRecursosDeEstilo();
    Aparencia::mapeiaFamilias();
    const QString nome =
        aRecurso.isEmpty() ? QStringLiteral(":/estilo/Windows10SlateGray.qss") : aRecurso;
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Mensagens::erro(nullptr, QStringLiteral("Não foi possível aplicar o estilo visual "
                                                "\"Windows10 SlateGray\" (%1) !")
                                     .arg(arquivo.errorString()));
        return false;
    }
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        aAplicacao.setStyle(fusion);
    aAplicacao.setStyleSheet(QString::fromUtf8(arquivo.readAll()));
    return true;
}
