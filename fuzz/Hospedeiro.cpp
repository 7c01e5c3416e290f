// What the driver reads from a device host's output, which a crashing or misbehaving maker's
// library may fill with anything: the first four bytes as a frame's length, the rest as a reply's
// payload (and, for the host's side, as a request's). Only QuadroInvalido may leave the readers,
// a length above the limit is refused, and a payload that reads writes back to the same bytes, so
// that nothing in it was skipped or guessed.
#include "Apoio.h"
#include "sat/driver/QuadroHospedeiro.h"

#include <string>
#include <string_view>

using namespace QuadroHospedeiro;

namespace
{

template <class Mensagem>
void confereReescrita(std::string_view aCorpo, Mensagem (*aLe)(std::string_view))
{
    Mensagem lida;
    try {
        lida = aLe(aCorpo);
    } catch (const QuadroInvalido&) {
        return;
    }
    if (codifica(lida) != aCorpo)
        ApoioFuzz::falha("a payload read is written back differently",
                         QString::fromLatin1(aCorpo.data(), static_cast<qsizetype>(aCorpo.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const std::string_view entrada(reinterpret_cast<const char*>(dados), tamanho);
    if (entrada.size() < kTamanhoCabecalho)
        return 0;
    try {
        if (tamanhoDoCorpo(entrada) > kMaiorQuadro)
            ApoioFuzz::falha("a frame above the limit was accepted");
    } catch (const QuadroInvalido&) {
    }
    const std::string_view corpo = entrada.substr(kTamanhoCabecalho);
    confereReescrita<Resposta>(corpo, leResposta);
    confereReescrita<Pedido>(corpo, lePedido);
    return 0;
}
