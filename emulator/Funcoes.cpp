/*
 * Builds the text fields of the device's answers. Session numbers are written in six digits, and
 * answer codes in five digits from a function's range and a detail. The device's standard message
 * for each code comes from a static table, and the Resposta factories put these pieces into simple
 * or rejection answers. mensagemPadrao searches the table first for the exact function and detail,
 * then among the shared rows of function 0, so a range's own text always wins over a shared one.
 */
#include "Funcoes.h"

namespace
{

// One row of the text table: the function range, the detail number and a UTF-8 message; funcao 0
// marks a text that any range may use.
struct Texto {
    int funcao;
    int detalhe;
    const char* mensagem;
};

// Texts as the devices send them; the last table entries give the texts shared by all ranges.
constexpr Texto textos[] = {
    {4, 0, "Ativado corretamente"},
    {4, 1, "Erro na criação do certificado"},
    {4, 2, "SEFAZ não reconhece este SAT (CNPJ inválido)"},
    {4, 3, "SAT já ativado"},
    {4, 4, "SAT com uso cessado"},
    {4, 5, "Erro de comunicação com a SEFAZ"},
    {4, 6, "CSR ICP-BRASIL criado com sucesso"},
    {4, 7, "Erro na criação do CSR ICP-BRASIL"},
    {4, 99, "Erro desconhecido na ativacao"},
    {5, 0, "Certificado transmitido com sucesso"},
    {6, 0, "Emitido com sucesso + conteúdo notas"},
    {6, 2, "SAT ainda não ativado"},
    {6, 3, "SAT não vinculado ao AC"},
    {6, 4, "Vinculação do AC não confere"},
    {6, 5, "Tamanho do CF-e-SAT superior a 1.500KB"},
    {6, 6, "SAT bloqueado pelo contribuinte"},
    {6, 7, "SAT bloqueado pela SEFAZ"},
    {6, 8, "SAT bloqueado por falta de comunicação"},
    {6, 9, "SAT bloqueado, código de ativação incorreto"},
    {6, 10, "Erro de validação do conteúdo"},
    {6, 99, "Erro desconhecido na emissão"},
    {7, 0, "Cupom cancelado com sucesso + conteudo CF-e-SAT cancelado"},
    {7, 2, "Cupom inválido"},
    {7, 3, "SAT bloqueado pelo contribuinte"},
    {7, 4, "SAT bloqueado pela SEFAZ"},
    {7, 5, "SAT bloqueado por falta de comunicação"},
    {7, 6, "SAT bloqueado, código de ativação incorreto"},
    {7, 7, "Erro de validação do conteúdo"},
    {7, 99, "Erro desconhecido na emissão"},
    {8, 0, "SAT em operação"},
    {9, 0, "Emitido com sucesso"},
    {9, 2, "SAT ainda não ativado"},
    {10, 0, "Resposta com Sucesso"},
    {11, 2, "SAT ainda não ativado"},
    {11, 3, "Sessão não existe"},
    {12, 0, "Rede Configurada com Sucesso"},
    {13, 0, "Assinatura do AC registrada"},
    {13, 2, "Erro de comunicação com a SEFAZ"},
    {13, 3,
     "Assinatura fora do padrão esp"
     "ecificado"},
    {13, 4, "Erro de validação do conteúdo"},
    {13, 5, "Assinatura não reconhecida pela SEFAZ"},
    {13, 7, "CNPJ do contribuinte difere daquele constante da parametrização de uso"},
    {14, 0, "Software Atualizado com Sucesso"},
    {15, 0, "Transferência completa"},
    {16, 0, "Equipamento SAT bloqueado com sucesso"},
    {17, 0, "Equipamento SAT desbloqueado com sucesso"},
    {18, 0, "Código de ativação alterado com sucesso"},
    {19, 0, "Consulta realizada com sucesso"},
    {0, 1, "Código de ativação inválido"},
    {0, 98, "SAT em processamento. Tente novamente."},
    {0, 99, "Erro desconhecido"},
};

} // namespace

// Numbers outside 0 to 999999 are written unpadded so no digit is lost: 42 gives "000042", while
// -5 stays "-5" and 1000000 stays "1000000".
QString textoDaSessao(int sessao)
{
    if (sessao < 0 || sessao > 999999)
        return QString::number(sessao);
    return QStringLiteral("%1").arg(sessao, 6, 10, QLatin1Char('0'));
}

QString nomeDaFuncao(Funcao funcao)
{
    switch (funcao) {
    case Funcao::AtivarSAT:
        return QStringLiteral("AtivarSAT");
    case Funcao::ComunicarCertificadoICPBRASIL:
        return QStringLiteral("ComunicarCertificadoICPBRASIL");
    case Funcao::EnviarDadosVenda:
        return QStringLiteral("EnviarDadosVenda");
    case Funcao::CancelarUltimaVenda:
        return QStringLiteral("CancelarUltimaVenda");
    case Funcao::ConsultarSAT:
        return QStringLiteral("ConsultarSAT");
    case Funcao::TesteFimAFim:
        return QStringLiteral("TesteFimAFim");
    case Funcao::ConsultarStatusOperacional:
        return QStringLiteral("ConsultarStatusOperacional");
    case Funcao::ConsultarNumeroSessao:
        return QStringLiteral("ConsultarNumeroSessao");
    case Funcao::ConfigurarInterfaceDeRede:
        return QStringLiteral("ConfigurarInterfaceDeRede");
    case Funcao::AssociarAssinatura:
        return QStringLiteral("AssociarAssinatura");
    case Funcao::AtualizarSoftwareSAT:
        return QStringLiteral("AtualizarSoftwareSAT");
    case Funcao::ExtrairLogs:
        return QStringLiteral("ExtrairLogs");
    case Funcao::BloquearSAT:
        return QStringLiteral("BloquearSAT");
    case Funcao::DesbloquearSAT:
        return QStringLiteral("DesbloquearSAT");
    case Funcao::TrocarCodigoDeAtivacao:
        return QStringLiteral("TrocarCodigoDeAtivacao");
    case Funcao::ConsultarUltimaSessaoFiscal:
        return QStringLiteral("ConsultarUltimaSessaoFiscal");
    }
    // Reached only for a value outside the enumerators, such as one cast from an int, and the name
    // is then empty.
    return QString();
}

QString codigoDeRetorno(Funcao funcao, int detalhe)
{
    // The range comes first in two digits, then the detail in three: EnviarDadosVenda (6) with
    // detail 10 gives "06010". A detail above 999 widens the code rather than being cut.
    return QStringLiteral("%1%2")
        .arg(int(funcao), 2, 10, QLatin1Char('0'))
        .arg(detalhe, 3, 10, QLatin1Char('0'));
}

QString mensagemPadrao(Funcao funcao, int detalhe)
{
    // ConsultarSAT (8) with detail 98 has no row of its own, so the second loop finds {0, 98}.
    // EnviarDadosVenda with 99 stops here at its own {6, 99} text.
    for (const Texto& t : textos) {
        if (t.funcao == int(funcao) && t.detalhe == detalhe)
            return QString::fromUtf8(t.mensagem);
    }
    for (const Texto& t : textos) {
        if (t.funcao == 0 && t.detalhe == detalhe)
            return QString::fromUtf8(t.mensagem);
    }
    // Reached when neither loop matched, for example range 12 with detail 5; the text equals that
    // of the shared {0, 99} row.
    return QString::fromUtf8("Erro desconhecido");
}

Resposta Resposta::simples(int sessao, Funcao funcao, int detalhe)
{
    return simples(sessao, funcao, detalhe, mensagemPadrao(funcao, detalhe));
}

// A message may quote what the application sent; a "|" in it would split the answer's fields.
static QString semSeparador(QString mensagem)
{
    // mensagem is a by-value copy, so replacing every | with the broken bar U+00A6 leaves the
    // caller's text untouched and keeps the field count fixed.
    return mensagem.replace(QLatin1Char('|'), QChar(0x00A6));
}

Resposta Resposta::simples(int sessao, Funcao funcao, int detalhe, const QString& mensagem)
{
    Resposta r;
    // Five fields, the last two left empty. Session 42, EnviarDadosVenda and detail 2 join to
    // "000042|06002|SAT ainda não ativado||".
    r.campos = QStringList{textoDaSessao(sessao), codigoDeRetorno(funcao, detalhe),
                           semSeparador(mensagem), QString(), QString()};
    // Only detail 0 counts as success, and guardar keeps its default of true.
    r.sucesso = detalhe == 0;
    return r;
}

Resposta Resposta::rejeicao(int sessao, Funcao funcao, int detalhe, int codigoRejeicao,
                            const QString& mensagem)
{
    Resposta r;
    // Six fields, with the rejection code in four digits between the answer code and the message;
    // 42 gives "0042".
    r.campos = QStringList{textoDaSessao(sessao),
                           codigoDeRetorno(funcao, detalhe),
                           QStringLiteral("%1").arg(codigoRejeicao, 4, 10, QLatin1Char('0')),
                           semSeparador(mensagem),
                           QString(),
                           QString()};
    // sucesso keeps its default of false for every rejection, whatever the detail.
    return r;
}
