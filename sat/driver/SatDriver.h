#pragma once

#include "sat/driver/AcessoAoAparelho.h"
#include "sat/driver/DocumentoSat.h"
#include "sat/driver/SatConfig.h"
#include "sat/driver/SatErro.h"
#include "sat/driver/SatResposta.h"
#include "sat/driver/SatStatus.h"
#include "sat/driver/SatTipos.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

// Reaches a SAT device through its maker's library: binds the library, runs the ER-SAT commands
// with random session numbers, parses and verifies the answers, loads the authorised documents,
// keeps copies of what goes and comes, and writes a daily log. Serves one thread at a time.
class TSatDriver final
{
public:
    using EventoChave = std::function<void(QByteArray& Chave)>;

    TSatDriver();
    ~TSatDriver();
    TSatDriver(const TSatDriver&) = delete;
    TSatDriver& operator=(const TSatDriver&) = delete;

    TModeloSat Modelo = TModeloSat::satNenhum;
    QString NomeDLL;
    QString ArqLOG;
    bool ValidarNumeroSessaoResposta = true;
    int NumeroTentativasValidarSessao = 1;
    TSatConfig Config;
    TSatConfigArquivos ConfigArquivos;

    // In process (the default) or through a host process of the device's own.
    TIsolamento Isolamento;

    // The device's serial number, under which the process's figures count its calls
    // (TMetricasDoMonitor).
    QString Aparelho;

    // Written into the crash report of a library call ("campo=valor" pairs: the device, the
    // coupon), besides the function and the session.
    std::string IdentificacaoDaChamada;

    // Asked for the activation code at every library call that takes it, as 8-bit text.
    EventoChave OnGetcodigoDeAtivacao;
    // Asked for the application signature when the sale model is initialised.
    EventoChave OnGetsignAC;

    // Binds the library named by NomeDLL with the convention of Modelo; does nothing when
    // already initialised. With a layout version that is not positive, asks the device for it.
    void Inicializar();
    // Releases the library and clears the answer and the status; does nothing when not
    // initialised.
    void DesInicializar();

    bool Inicializado() const { return m_inicializado; }
    bool Exporta(FuncaoSat funcao) const { return m_biblioteca.exporta(funcao); }
    bool AguardandoResposta() const { return m_aguardandoResposta; }
    int numeroSessao() const { return m_numeroSessao; }
    const TSatResposta& Resposta() const { return m_resposta; }
    const QString& RespostaComando() const { return m_respostaComando; }
    const TSatStatus& Status() const { return m_status; }
    // How many sales and cancellations reached the library's function since the driver was made;
    // a command that failed before the call leaves it unchanged.
    int ChamadasFiscais() const { return m_chamadasFiscais; }
    // Why the copy of the last authorised document could not be saved; empty when it was saved.
    // A failed copy does not fail the command: the device has authorised the document.
    const QString& FalhaDeCopia() const { return m_falhaDeCopia; }

    // Draws the session number of the next command now, so that it can be recorded before the
    // command reaches the device; never one of aEvitar (numbers the device used lately).
    int ReservaSessao(const std::set<int>& aEvitar = {});
    // Puts a drawn number aside: the next command draws its own, and ReservaSessaoSorteada makes
    // the number the next command's again (a probe between a claim and its call).
    void SoltaSessaoReservada() { m_sessaoReservada = -1; }
    void ReservaSessaoSorteada(int aSessao) { m_sessaoReservada = aSessao; }

    // The sale and cancellation models; plain-text models until others are installed.
    IDocumentoSat& CFe() { return *m_cfe; }
    IDocumentoSat& CFeCanc() { return *m_cfeCanc; }
    // A null model puts the plain-text one back.
    void setModelos(std::unique_ptr<IDocumentoSat> cfe, std::unique_ptr<IDocumentoSat> cfeCanc);

    // Clears the sale model and fills its header from Config and the signature of OnGetsignAC.
    void InicializaCFe();

    // The device commands. Each returns the answer as decoded text; after a session recovered
    // through ConsultarNumeroSessao, the recovered answer.
    QString EnviarDadosVenda();
    QString CancelarUltimaVenda(const QString& chave, const QByteArray& dadosCancelamento);
    QString ConsultarSAT();
    QString TesteFimAFim(const QByteArray& dadosVenda);
    QString ConsultarStatusOperacional();
    // Writes the device's log into NomeArquivo: the decoded log as CR LF lines after an answer
    // coded 15000, an empty file after any other.
    QString ExtrairLogs(const QString& NomeArquivo);
    QString AtivarSAT(int subComando, const QString& CNPJ, int cUF);
    QString AssociarAssinatura(const QString& CNPJvalue, const QString& assinaturaCNPJs);
    QString ConsultarNumeroSessao(int cNumeroDeSessao);
    // The answer of the device's last sale or cancellation, whatever its session; its document is
    // loaded only when it belongs to sessaoEsperada. Raises when the library does not export
    // the function.
    QString ConsultarUltimaSessaoFiscal(int sessaoEsperada);

private:
    using Chamada = std::function<std::string()>;

    // Runs one command within the framing. *recuperada tells whether the session check had to
    // fetch the answer again (the recovery has then already loaded any document it carried).
    QString comando(const QString& texto, const Chamada& chamada, bool* recuperada = nullptr);
    void iniciaComando(const QString& texto);
    void finalizaComando(const std::string& resposta, bool* recuperada);
    bool verificaSessao();

    void carregaVenda();
    void carregaCancelamento();
    void guardaCopia(const QString& aDescricao, const QString& aPasta, const QString& aNome,
                     const QByteArray& aDocumento);
    void verificaVersaoSat();

    QByteArray codigoDeAtivacao() const;
    QString decodifica(const std::string& resposta) const;
    QString pastaComData(const QString& configurada, const QString& padrao,
                         const QDate& data) const;
    QString nomeComSessao(const QString& sufixo) const;
    void log(const QString& texto) const;

    TAcessoAoAparelho m_biblioteca;
    bool m_inicializado = false;
    bool m_aguardandoResposta = false;
    int m_numeroSessao = 0;
    int m_sessaoVerificar = 0;
    int m_errosSessao = 0;
    int m_niveisRecuperacao = 0;
    int m_sessaoReservada = -1;
    int m_chamadasFiscais = 0;
    QString m_falhaDeCopia;
    std::mt19937 m_sorteio;
    QString m_respostaComando;
    TSatResposta m_resposta;
    TSatStatus m_status;
    std::unique_ptr<IDocumentoSat> m_cfe;
    std::unique_ptr<IDocumentoSat> m_cfeCanc;
};
