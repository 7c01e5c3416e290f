// The driver on whatever a device may answer: the input's first byte picks the command, the rest
// is the answer, in which "{sessao}" stands for the session the call received. Only the program's
// own exception may leave the driver; what it saves stays inside its folders.
#include "Apoio.h"
#include "common/Erro.h"
#include "common/PastaBase.h"
#include "common/Relogio.h"
#include "sat/cfe/CFe.h"
#include "sat/cfe/CFeCanc.h"
#include "sat/driver/SatDriver.h"

#include <QFile>
#include <dlfcn.h>
#include <functional>
#include <memory>

namespace
{

using Enfileira = void (*)(const char*);
using Reinicia = void (*)();

// Functions taken from the scripted library: each input first calls reinicia, then passes the
// answer text to enfileira.
struct Roteiro {
    Reinicia reinicia = nullptr;
    Enfileira enfileira = nullptr;
};

const Roteiro& roteiro()
{
    // The library is loaded once per process; RTLD_NOW resolves all of its symbols at load time.
    static const Roteiro r = [] {
        void* handle = dlopen(SAT_ROTEIRO, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            ApoioFuzz::falha("cannot load the scripted library", QString::fromLocal8Bit(dlerror()));
        Roteiro achado;
        achado.reinicia = reinterpret_cast<Reinicia>(dlsym(handle, "Roteiro_Reinicia"));
        achado.enfileira = reinterpret_cast<Enfileira>(dlsym(handle, "Roteiro_Enfileira"));
        return achado;
    }();
    return r;
}

TSatDriver& driver()
{
    // Built once and never deleted, so the driver's state carries from one input to the next;
    // Inicializar runs only after every setting is in place.
    static TSatDriver* pronto = [] {
        auto* d = new TSatDriver;
        d->setModelos(std::make_unique<TCFe>(), std::make_unique<TCFeCanc>());
        d->Modelo = TModeloSat::satDinamico_cdecl;
        // The driver uses the same library that roteiro opened, so the answers queued there are
        // the ones its calls receive.
        d->NomeDLL = QStringLiteral(SAT_ROTEIRO);
        d->ArqLOG = PastaBase::sob({QStringLiteral("log.txt")});
        d->Config.setEhUTF8(true);
        d->Config.infCFe_versaoDadosEnt = 0.07;
        // Sales and cancellations are saved, split by month, under folders inside the temporary
        // base folder.
        d->ConfigArquivos.SalvarCFe = true;
        d->ConfigArquivos.SalvarCFeCanc = true;
        d->ConfigArquivos.SalvarEnvio = false;
        d->ConfigArquivos.SepararPorMes = true;
        d->ConfigArquivos.PastaCFeVenda = PastaBase::sob({QStringLiteral("VENDA")});
        d->ConfigArquivos.PastaCFeCancelamento = PastaBase::sob({QStringLiteral("CANCELADO")});
        // Every request for the activation code gets the same fixed value.
        d->OnGetcodigoDeAtivacao = [](QByteArray& codigo) {
            codigo = "12345678";
        };
        d->Inicializar();
        return d;
    }();
    return *pronto;
}

QByteArray amostraDeVenda()
{
    QFile arquivo(QStringLiteral(VORANTIS_SAMPLES_DIR "/cfe.xml"));
    if (!arquivo.open(QIODevice::ReadOnly))
        ApoioFuzz::falha("missing sample", arquivo.fileName());
    return arquivo.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    ApoioFuzz::prepara();
    // An empty input has no first byte to pick a command.
    if (tamanho == 0)
        return 0;
    // Read once; a missing sample aborts on the first input.
    static const QByteArray venda = amostraDeVenda();
    TSatDriver& d = driver();
    // reinicia always runs before enfileira, so each input's answer is queued onto a freshly reset
    // library.
    roteiro().reinicia();
    // These are the bytes after the first; constData ends in a zero byte, so a zero byte inside
    // the input cuts the answer that enfileira receives.
    const QByteArray resposta = ApoioFuzz::bytes(dados + 1, tamanho - 1);
    roteiro().enfileira(resposta.constData());
    const std::function<void()> comandos[] = {
        [&] { d.ConsultarSAT(); },
        [&] { d.ConsultarStatusOperacional(); },
        [&] {
            d.CFe().LoadFromXml(venda);
            d.EnviarDadosVenda();
        },
        [&] {
            d.CancelarUltimaVenda(QStringLiteral("CFe35150708723218000186599000040190000215133408"),
                                  "<CFeCanc/>");
        },
        [&] { d.TesteFimAFim(venda); },
        [&] { d.ConsultarNumeroSessao(123456); },
        [&] { d.ExtrairLogs(QString()); },
        [&] { d.AtivarSAT(1, QStringLiteral("08723218000186"), 35); },
    };
    try {
        // The first byte modulo the eight commands picks one; byte 10 gives index 2, the sale.
        comandos[dados[0] % std::size(comandos)]();
    } catch (const EVorantis&) {
    }
    // Whether the answer was accepted or rejected, the driver must not be left waiting afterwards.
    if (d.AguardandoResposta())
        ApoioFuzz::falha("the driver still waits for an answer");
    return 0;
}
