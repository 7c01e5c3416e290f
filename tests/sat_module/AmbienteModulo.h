#pragma once

#include "support/Configuracao.h"
#include "support/ModulosComAparelhos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// cfe.xml with its item repeated, numbered 1 to aItens.
QString vendaComItens(int aItens);

// A test name made of a case's text: letters and digits kept, anything else "_"; "Vazio" for
// an empty text.
std::string nomeDeCaso(const QString& aTexto);

// The message of the EVorantis that aAcao raises; "<sem falha>" when it raises none.
QString falhaDe(const std::function<void()>& aAcao);

// What is wrong with the text layout of a regenerated sale: the declaration and the root on the
// first line, one element per CR LF line indented by three blanks a level, nothing after the
// root. Empty when all is right.
QStringList problemasDeTexto(const QByteArray& aDocumento);

// Every file under a folder, recursively, as paths relative to it, sorted.
QStringList arquivosSob(const QString& aPasta);

// A database of the test's own with one device row pointing at an emulated device that sells
// the sample documents, and a persistence module and a SAT module on them.
class ModuloComAparelho : public ModulosComUmAparelho
{
protected:
    // The entries of the driver log that the last set-up chose.
    QStringList logDoDriver() const;

    // The one file under a folder of the base folder whose name ends with aFim; fails the test
    // when there is not exactly one.
    QString arquivoUnico(const QString& aPasta, const QString& aFim) const;
};
