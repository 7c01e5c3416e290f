// bench_esperas_http --http URL --ids PRIMEIRO-ULTIMO [--esperar S]
// Holds one long poll (GET /v1/cupons/{id}?esperar=S) per coupon of the range open on the front,
// each on a connection of its own, all on one event loop, with the token of VORANTIS_TOKEN.
// Prints "enviadas N" once every request is on its way; on SIGTERM or SIGINT prints
// "respondidas K de N" (the polls the front answered meanwhile) and ends.
#include "tools/pdv/ConexaoHttp.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

std::atomic<bool> g_fim{false};

void aoTerminar(int)
{
    g_fim = true;
}

int uso()
{
    std::fprintf(stderr,
                 "uso: bench_esperas_http --http URL --ids PRIMEIRO-ULTIMO [--esperar S]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    const QStringList args = aplicacao.arguments();
    const auto opcao = [&](const QString& aNome) {
        const qsizetype i = args.indexOf(aNome);
        return i >= 0 ? args.value(i + 1) : QString();
    };
    const auto destino = destinoHttpDe(opcao(QStringLiteral("--http")));
    const QStringList ids = opcao(QStringLiteral("--ids")).split(u'-');
    const int esperar = opcao(QStringLiteral("--esperar")).isEmpty()
                            ? 60
                            : opcao(QStringLiteral("--esperar")).toInt();
    const QByteArray token = qgetenv("VORANTIS_TOKEN");
    const int primeiro = ids.value(0).toInt();
    const int ultimo = ids.value(1).toInt();
    if (!destino || ids.size() != 2 || primeiro <= 0 || ultimo < primeiro || token.isEmpty())
        return uso();

    std::signal(SIGTERM, aoTerminar);
    std::signal(SIGINT, aoTerminar);
    std::vector<std::unique_ptr<TConexaoHttp>> conexoes;
    int respondidas = 0;
    for (int id = primeiro; id <= ultimo; ++id) {
        auto conexao = std::make_unique<TConexaoHttp>(*destino);
        TRequisicao r;
        r.metodo = "GET";
        r.caminho =
            "/v1/cupons/" + QByteArray::number(id) + "?esperar=" + QByteArray::number(esperar);
        r.cabecalhos = {{"Authorization", "Bearer " + token}};
        conexao->envia(r, (esperar + 30) * 1000, [&](const TResposta& aResposta) {
            if (aResposta.status != 0)
                ++respondidas;
        });
        conexoes.push_back(std::move(conexao));
    }
    std::printf("enviadas %zu\n", conexoes.size());
    std::fflush(stdout);
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (g_fim)
            aplicacao.quit();
    });
    vigia.start(100);
    aplicacao.exec();
    std::printf("respondidas %d de %zu\n", respondidas, conexoes.size());
    return 0;
}
