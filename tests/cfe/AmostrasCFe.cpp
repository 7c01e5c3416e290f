#include "AmostrasCFe.h"

#include "sat/cfe/CFe.h"
#include "support/Ambiente.h"

#include <QDir>
#include <stdexcept>

namespace AmostrasCFe
{

QByteArray amostra(const QString& nome)
{
    const QByteArray bytes =
        conteudoDoArquivo(QDir(QStringLiteral(VORANTIS_SAMPLES_DIR)).filePath(nome));
    if (bytes.isEmpty())
        throw std::runtime_error("sample missing: " + nome.toStdString());
    return bytes;
}

QByteArray vendaComItens(int itens)
{
    const QByteArray venda = amostra(QStringLiteral("cfe-teste.xml"));
    const qsizetype inicio = venda.indexOf("<det ");
    const qsizetype fim = venda.indexOf("</det>") + int(sizeof("</det>") - 1);
    const QByteArray item = venda.mid(inicio, fim - inicio);
    QByteArray todos;
    for (int n = 1; n <= itens; ++n)
        todos += QByteArray(item).replace("nItem=\"1\"", "nItem=\"" + QByteArray::number(n) + '"');
    return venda.left(inicio) + todos + venda.mid(fim);
}

void inicializaComoNaConfiguracao(TCFe& cfe, TRegTrib regime)
{
    cfe.Clear();
    cfe.ide.CNPJ = kCnpjSoftwareHouse;
    cfe.ide.numeroCaixa = 1;
    cfe.ide.signAC = kAssinaturaDaConfiguracao;
    cfe.ide.mod = 59;
    cfe.Emit.CNPJ = kCnpjEstabelecimento;
    cfe.Emit.IE = kIeEstabelecimento;
    cfe.Emit.IM.clear();
    cfe.Emit.cRegTrib = regime;
    cfe.Emit.cRegTribISSQN = TRegTribISSQN::RTISSNenhum;
    cfe.Emit.indRatISSQN = TindRatISSQN::irNao;
    cfe.infCFe.versaoDadosEnt = kVersaoDoAparelho;
    cfe.IdentarXML = true;
    cfe.TamanhoIdentacao = 3;
}

} // namespace AmostrasCFe
