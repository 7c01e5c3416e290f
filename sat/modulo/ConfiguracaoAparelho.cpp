/*
 * Turns a device row's text columns into driver settings and names the daily driver logs.
 * arquivoDeLog and arquivosDeLogVencidos share the same Log folder under PastaBase and the same
 * ddMMyyyy pattern. This is what lets the expiry scan find each log that was written.
 */
#include "sat/modulo/ConfiguracaoAparelho.h"

#include "common/Erro.h"
#include "common/PastaBase.h"
#include "common/Regional.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ConfiguracaoAparelho
{

namespace
{

const QString kBibliotecaPadrao = u"SAT.DLL"_s;
constexpr int kDiasDeLog = 90;

} // namespace

TModeloSat modeloDaChamada(const QString& aChamadaDll)
{
    // The match is exact and case-sensitive, so "codec" or " CODEC" both give stdcall.
    return aChamadaDll == u"CODEC" ? TModeloSat::satDinamico_cdecl
                                   : TModeloSat::satDinamico_stdcall;
}

QString nomeDaBiblioteca(const QString& aCaminhoDll)
{
    QString caminho = aCaminhoDll.trimmed();
    if (caminho.isEmpty())
        return kBibliotecaPadrao;
    // A folder path keeps its separator and gets the file name added: "C:\SAT\" becomes
    // "C:\SAT\SAT.DLL". A path without a trailing separator is taken as the file itself.
    if (caminho.endsWith(u'\\') || caminho.endsWith(u'/'))
        return caminho + kBibliotecaPadrao;
    return caminho;
}

double versaoDoLeiaute(const QString& aVersao)
{
    // Digits with an optional decimal comma: no point, exponent, sign, infinity or NaN.
    static const QRegularExpression regional(u"^[0-9]+(,[0-9]+)?$"_s);
    // The pattern check on the trimmed text comes before the regional reader. "0,07" passes, while
    // "0.07", "-1" and "1e3" fail, and the error names the original text.
    bool ok = regional.match(aVersao.trimmed()).hasMatch();
    const double versao = ok ? Regional::lerNumero(aVersao, &ok) : 0.0;
    if (!ok)
        throw EVorantis(u"'%1' não é um valor de ponto flutuante válido"_s.arg(aVersao));
    return versao;
}

QString arquivoDeLog(const QDate& aDia)
{
    // The name puts the day first, then the month, then the four-digit year.
    return PastaBase::sob({u"Log"_s, u"log_"_s + aDia.toString(u"ddMMyyyy"_s) + u".txt"_s});
}

QStringList arquivosDeLogVencidos(const QDate& aHoje)
{
    static const QRegularExpression nome(u"^log_([0-9]{8})\\.txt$"_s);
    const QDir pasta(PastaBase::sob({u"Log"_s}));
    // The limit is inclusive: a log dated exactly 90 days before aHoje has expired, while one
    // dated 89 days before is kept.
    const QDate limite = aHoje.addDays(-kDiasDeLog);
    QStringList vencidos;
    for (const QString& arquivo : pasta.entryList(QDir::Files)) {
        const QRegularExpressionMatch achado = nome.match(arquivo);
        if (!achado.hasMatch())
            continue;
        // Eight digits that form no real day, such as "99999999", give an invalid QDate, and that
        // file is left alone.
        const QDate dia = QDate::fromString(achado.captured(1), u"ddMMyyyy"_s);
        if (dia.isValid() && dia <= limite)
            vencidos << pasta.filePath(arquivo);
    }
    return vencidos;
}

} // namespace ConfiguracaoAparelho
