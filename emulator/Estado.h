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

// What the device remembers between calls, kept in "emulador.estado" beside the library,
// because the program unloads and loads the library again before every operation. The answers
// of the kept sessions, a few kilobytes each, are files of their own in "emulador.sessoes", so
// that a call reads and writes only its own answer and not all the others.
struct Estado {
    int proximoNCFe = 1;
    QList<int> sessoes; // the numbers of the kept sessions, oldest first
    std::optional<UltimaVenda> ultimaVenda;
    QString ultimoCFe; // key of the last document issued, sale or cancellation
    QDateTime dhUltimoCFe;
    QDateTime dhAtivacao;
    QString respostaFiscal; // answer of the last sale or cancellation
    int estadoOperacao = 0; // 0 unblocked ... 4 blocked for deactivation

    // A missing file gives a fresh device; a damaged one too, so that a device never refuses
    // to start because of its own memory.
    static Estado le(const QString& caminho);
    // Replaces the files safely, waiting for the disk; semEspera rewrites them in place instead.
    // A new answer is written before the state that lists it.
    bool grava(const QString& caminho, bool semEspera = false);

    // Keeps the answer, replacing an older one of the same session and dropping the oldest
    // beyond the last `guardadas` sessions.
    void guardaSessao(int numero, const QString& resposta, int guardadas);
    // The kept answer of that session; nothing when it is not kept.
    std::optional<QString> respostaDaSessao(int numero) const;
    // The next document number, from 1 to 999999 and round again.
    int tomaNCFe();

private:
    QString arquivoDaSessao(int numero) const;

    QString m_pastaSessoes;
    // Answers kept since the state was read, not yet written.
    QList<std::pair<int, QString>> m_novas;
    QList<int> m_descartadas;
};
