/*
 * Rewrites SQL that names its parameters as :NAME into positional "?" form, recording each name in
 * order of occurrence and also once per distinct name. The scan copies quoted strings, quoted
 * identifiers, line comments and block comments unchanged, so a colon inside them is never taken
 * as a parameter.
 */
#include "data/TextoSql.h"

namespace
{

bool comecaNome(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool continuaNome(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Copies a quoted run (string or quoted identifier) starting at i; a doubled quote stays inside.
qsizetype copiaCitacao(const QString& texto, qsizetype i, QString& saida)
{
    // The opening quote also ends the run; a doubled quote is copied and the scan goes on, and an
    // unclosed quote runs to the end of the text.
    const QChar aspa = texto[i];
    saida.append(aspa);
    ++i;
    while (i < texto.size()) {
        saida.append(texto[i]);
        if (texto[i] == aspa) {
            if (i + 1 < texto.size() && texto[i + 1] == aspa) {
                saida.append(aspa);
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

qsizetype copiaAte(const QString& texto, qsizetype i, const QString& fim, QString& saida)
{
    // The terminator is copied with the run; when it is absent, the rest of the text is copied.
    const qsizetype achado = texto.indexOf(fim, i);
    const qsizetype ate = achado < 0 ? texto.size() : achado + fim.size();
    saida.append(QStringView(texto).mid(i, ate - i));
    return ate;
}

} // namespace

TTextoSql TTextoSql::analisa(const QString& texto)
{
    TTextoSql r;
    r.posicional.reserve(texto.size());
    qsizetype i = 0;
    while (i < texto.size()) {
        const QChar c = texto[i];
        const QChar seguinte = i + 1 < texto.size() ? texto[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            i = copiaCitacao(texto, i, r.posicional);
        } else if (c == u'-' && seguinte == u'-') {
            i = copiaAte(texto, i, QStringLiteral("\n"), r.posicional);
        } else if (c == u'/' && seguinte == u'*') {
            i = copiaAte(texto, i, QStringLiteral("*/"), r.posicional);
        } else if (c == u':' && comecaNome(seguinte)) {
            qsizetype fim = i + 1;
            while (fim < texto.size() && continuaNome(texto[fim]))
                ++fim;
            // Names are uppercased, so ":serie" and ":SERIE" are one name. Example: ":SERIE =
            // :SERIE2 OR :serie" gives "? = ? OR ?", nomesPorPosicao SERIE, SERIE2, SERIE and
            // nomes SERIE, SERIE2.
            const QString nome = texto.mid(i + 1, fim - i - 1).toUpper();
            r.nomesPorPosicao.append(nome);
            if (!r.nomes.contains(nome))
                r.nomes.append(nome);
            r.posicional.append(u'?');
            i = fim;
        } else {
            r.posicional.append(c);
            ++i;
        }
    }
    return r;
}
