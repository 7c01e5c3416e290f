/*
 * Compares the coupon a claim sent with the document the device returned under that session, field
 * by field. Every check goes through compara, which adds a "name stored instead of sent" entry
 * only when the two texts differ. An empty result therefore means every checked field agrees.
 */
#include "sat/modulo/ConferenciaDoDocumento.h"

#include "sat/cfe/CFe.h"
#include "sat/cfe/CFeCanc.h"

#include <QStringList>
#include <cmath>

namespace
{

qint64 centavosPagos(const TCFe& aCFe)
{
    // Amounts are summed as doubles and rounded to whole centavos, so floating-point noise causes
    // no false difference. For example, 10.10 + 0.20 sums to 10.2999…, which becomes 1030 on both
    // sides.
    double total = 0;
    for (const TMP& meio : aCFe.Pagto.MP)
        total += meio.vMP;
    return std::llround(total * 100);
}

void compara(QStringList& aDiferencas, const QString& aNome, const QString& aEnviado,
             const QString& aGuardado)
{
    // The stored value comes before the sent one: a sent CNPJ "111" against a stored "222" gives
    // "emitente 222 em vez de 111".
    if (aEnviado != aGuardado)
        aDiferencas << QStringLiteral("%1 %2 em vez de %3").arg(aNome, aGuardado, aEnviado);
}

} // namespace

namespace ConferenciaDoDocumento
{

QString daVenda(const TCFe& aEnviada, const TCFe& aAutorizada)
{
    QStringList diferencas;
    compara(diferencas, QStringLiteral("emitente"), aEnviada.Emit.CNPJ, aAutorizada.Emit.CNPJ);
    // Numbers are compared as text so that the same string comparison serves every field.
    compara(diferencas, QStringLiteral("caixa"), QString::number(aEnviada.ide.numeroCaixa),
            QString::number(aAutorizada.ide.numeroCaixa));
    compara(diferencas, QStringLiteral("itens"), QString::number(aEnviada.Det.size()),
            QString::number(aAutorizada.Det.size()));
    compara(diferencas, QStringLiteral("pagamento (centavos)"),
            QString::number(centavosPagos(aEnviada)), QString::number(centavosPagos(aAutorizada)));
    return diferencas.join(QStringLiteral(", "));
}

QString doCancelamento(const TCFe& aVenda, const TCFeCanc& aCancelamento)
{
    QStringList diferencas;
    // The sale's key gets the "CFe" prefix before the comparison, so chCanc matches only when it
    // carries that prefix.
    compara(diferencas, QStringLiteral("venda cancelada"), QStringLiteral("CFe") + aVenda.Chave(),
            aCancelamento.infCFe.chCanc);
    return diferencas.join(QStringLiteral(", "));
}

} // namespace ConferenciaDoDocumento
