/*
 * Builds, for one round, all sixteen echo-library calls, each paired with the exact text the
 * library must answer. The session, activation code, document and other argument values derive
 * from the round number, so consecutive rounds pass different values. A bad calling convention
 * then shows as a wrong answer.
 */
#include "ChamadasEco.h"

std::vector<ChamadaEco> chamadasEco(const BibliotecaSat& b, int rodada)
{
    // Round 7, for example, gives session 100007, code "ativ7" and document "<CFe>7</CFe>", and
    // the expected answer for ConsultarSAT is "ConsultarSAT|100007".
    const int s = 100000 + rodada;
    const std::string n = std::to_string(rodada);
    const std::string sn = std::to_string(s);
    const std::string cod = "ativ" + n;
    const std::string doc = "<CFe>" + n + "</CFe>";
    // The strings are captured by value, so their c_str() pointers stay valid when executa runs
    // after this function has returned. b is captured by reference and must outlive the returned
    // vector.
    return {
        {"AssociarAssinatura|" + sn + "|" + cod + "|cnpj" + n + "|sig",
         [&b, s, cod, n] {
             // The temporary "cnpj" + n lives until the end of the full expression, so its pointer
             // remains valid for the whole call.
             return b.AssociarAssinatura(s, cod.c_str(), ("cnpj" + n).c_str(), "sig");
         }},
        {"AtivarSAT|" + sn + "|1|" + cod + "|123|35",
         [&b, s, cod] {
             return b.AtivarSAT(s, 1, cod.c_str(), "123", 35);
         }},
        {"AtualizarSoftwareSAT|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.AtualizarSoftwareSAT(s, cod.c_str());
         }},
        {"BloquearSAT|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.BloquearSAT(s, cod.c_str());
         }},
        {"CancelarUltimaVenda|" + sn + "|" + cod + "|CFe" + n + "|" + doc,
         [&b, s, cod, n, doc] {
             return b.CancelarUltimaVenda(s, cod.c_str(), ("CFe" + n).c_str(), doc.c_str());
         }},
        {"ComunicarCertificadoICPBRASIL|" + sn + "|" + cod + "|cert",
         [&b, s, cod] {
             return b.ComunicarCertificadoICPBRASIL(s, cod.c_str(), "cert");
         }},
        {"ConfigurarInterfaceDeRede|" + sn + "|" + cod + "|<config/>",
         [&b, s, cod] {
             return b.ConfigurarInterfaceDeRede(s, cod.c_str(), "<config/>");
         }},
        {"ConsultarNumeroSessao|" + sn + "|" + cod + "|" + n,
         [&b, s, cod, rodada] {
             // The round itself is passed as the int argument, so it echoes back as n.
             return b.ConsultarNumeroSessao(s, cod.c_str(), rodada);
         }},
        {"ConsultarSAT|" + sn,
         [&b, s] {
             return b.ConsultarSAT(s);
         }},
        {"ConsultarStatusOperacional|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.ConsultarStatusOperacional(s, cod.c_str());
         }},
        {"DesbloquearSAT|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.DesbloquearSAT(s, cod.c_str());
         }},
        {"EnviarDadosVenda|" + sn + "|" + cod + "|" + doc,
         [&b, s, cod, doc] {
             return b.EnviarDadosVenda(s, cod.c_str(), doc.c_str());
         }},
        {"ExtrairLogs|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.ExtrairLogs(s, cod.c_str());
         }},
        {"TesteFimAFim|" + sn + "|" + cod + "|" + doc,
         [&b, s, cod, doc] {
             return b.TesteFimAFim(s, cod.c_str(), doc.c_str());
         }},
        {"TrocarCodigoDeAtivacao|" + sn + "|" + cod + "|2|novo|novo",
         [&b, s, cod] {
             return b.TrocarCodigoDeAtivacao(s, cod.c_str(), 2, "novo", "novo");
         }},
        {"ConsultarUltimaSessaoFiscal|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.ConsultarUltimaSessaoFiscal(s, cod.c_str());
         }},
    };
}
