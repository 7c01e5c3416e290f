#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The sale a cancellation may still undo: the device's last one.
struct UltimaVenda {
    QString chave; // 44 digits
    QDateTime emissao;
    QString vCFe;
    QString ie;      // the issuer's state registration, repeated by the cancellation
    QString destTag; // "CNPJ", "CPF" or empty
    QString destDocumento;
    bool cancelada = false;
};

// The answer of one earlier session, for ConsultarNumeroSessao.
struct SessaoGuardada {
    int numero = 0;
    QString resposta;
};

// What the device remembers between calls, kept in "emulador.estado" beside the library,
// because the program unloads and loads the library again before every operation.
struct Estado {
    int proximoNCFe = 1;
    QList<SessaoGuardada> sessoes; // oldest first
    std::optional<UltimaVenda> ultimaVenda;
    QString ultimoCFe; // key of the last document issued, sale or cancellation
    QDateTime dhUltimoCFe;
    QDateTime dhAtivacao;
    QString respostaFiscal; // answer of the last sale or cancellation
    int estadoOperacao = 0; // 0 unblocked ... 4 blocked for deactivation

    static constexpr int sessoesGuardadas = 20;

    // A missing file gives a fresh device; a damaged one too, so that a device never refuses
    // to start because of its own memory.
    static Estado le(const QString& caminho);
    // Replaces the file safely, waiting for the disk; semEspera rewrites it in place instead.
    bool grava(const QString& caminho, bool semEspera = false) const;

    // Keeps the answer, replacing an older one of the same session and dropping the oldest
    // beyond the limit.
    void guardaSessao(int numero, const QString& resposta);
    const SessaoGuardada* sessao(int numero) const;
    // The next document number, from 1 to 999999 and round again.
    int tomaNCFe();
};
