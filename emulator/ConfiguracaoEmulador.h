#pragma once

#include <QString>

class ArquivoIni;

// The settings of one emulated device, kept in "emulador.ini" beside its library. Each field
// starts with the value the device assumes when the key is missing.
struct ConfiguracaoEmulador {
    // [APARELHO]
    QString numeroSerie = QStringLiteral("900004019");
    QString codigoAtivacao = QStringLiteral("12345678");
    QString cnpjContribuinte; // the activated CNPJ; empty: not activated
    QString cnpjSoftwareHouse;
    QString assinaturaAC; // the associated signature; empty: not associated
    int uf = 35;
    QString versaoLayout = QStringLiteral("0.07");
    int ambiente = 2;
    int latenciaMs = 0;
    // Seconds added to the machine's clock, to date documents (and age the last sale) at will.
    qint64 ajusteRelogioS = 0;
    // The state file is rewritten in place without waiting for the disk: a device that answers
    // at once, for measuring what the program costs on top of it. A crash while it writes may
    // leave the device with a damaged state, which it takes for a fresh one.
    bool estadoSemEspera = false;
    // Each call adds the processor time it took on its thread to "emulador.cpu" (nanoseconds).
    bool medirCpu = false;
    // How many of its last sessions the device can still answer for, probes included; some
    // real devices keep only the last one.
    int sessoesGuardadas = 20;

    // [FALHAS]
    bool ocupado = false;       // every command answers xx098
    int recusarVenda = 0;       // a sale answer code such as 6010 (written 06010); 0: off
    int codigoRejeicao = 0;     // the rejection code sent with recusarVenda, such as 1999
    int sessaoErradaUmaVez = 0; // that many next answers carry a wrong session number
    // That many next commands are not carried out: the device repeats its previous answer,
    // and the lost session is unknown to ConsultarNumeroSessao (11003).
    int ignorarComandoUmaVez = 0;
    bool respostaLixo = false;     // answers are garbage without "|"
    bool semDeclaracaoXml = false; // returned documents lack the XML declaration
    // After the device authorised a sale or cancellation and kept it (ConsultarNumeroSessao
    // knows it), the answer the caller gets is damaged: "VAZIA" empty, "NULA" a null pointer,
    // "CURTA" only its first three fields, "BASE64" a document that is not base64. Applies to
    // that many authorisations (1 when only the kind is set).
    QString respostaDanificada;
    int respostaDanificadaVezes = 0;
    // That many next authorisations crash the process (SIGSEGV) once the device kept them.
    int falharAposEmitir = 0;
    // That many next ConsultarNumeroSessao calls crash the process before answering.
    int falharNaConsultaDeSessao = 0;
    // That many next ConsultarNumeroSessao calls answer busy (11098).
    int ocupadoNaConsultaDeSessao = 0;
    // A command whose session number is one of the kept ones is refused (xx099) and not
    // carried out, as real devices may do with a number among their last sessions.
    bool recusarSessaoRecente = false;
    // That many next sales and cancellations crash the process before the device keeps them
    // (ConsultarNumeroSessao does not know their session).
    int falharAntesDeEmitir = 0;
    // That many next authorisations hang for travarPorS seconds once the device kept them,
    // and then answer as usual.
    int travarAposEmitir = 0;
    int travarPorS = 3600;

    // A device activated for the establishment of the sample documents and associated with
    // their software house and signature, so that tests/samples/cfe.xml sells as it is.
    static ConfiguracaoEmulador pronta();

    static ConfiguracaoEmulador le(const ArquivoIni& ini);
    void escreve(ArquivoIni& ini) const;
};
