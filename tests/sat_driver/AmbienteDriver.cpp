/*
 * Supplies the environment for the driver tests. Roteiro opens the scripted library with dlopen
 * and binds its four control exports, so the test can queue answers and read back the calls the
 * driver made. preparaComoSetUp configures a TSatDriver for a library path, with its log and
 * document folders under the base folder. DriverComRoteiro fixes the clock before that set-up and
 * releases the driver before resetting the clock. textosDoLog strips the time stamps from a log
 * file.
 */
#include "AmbienteDriver.h"

#include "common/CodePage.h"
#include "common/PastaBase.h"
#include "common/Relogio.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <dlfcn.h>
#include <stdexcept>

namespace
{

// Throws with the missing symbol's name, so a library built without an export fails at
// construction instead of at first use.
template <typename Funcao> Funcao resolve(void* handle, const char* nome)
{
    void* endereco = dlsym(handle, nome);
    if (!endereco)
        throw std::runtime_error(std::string("the scripted library lacks ") + nome);
    return reinterpret_cast<Funcao>(endereco);
}

} // namespace

Roteiro::Roteiro(const QString& caminho)
    : m_handle(dlopen(QFile::encodeName(caminho).constData(), RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        throw std::runtime_error(dlerror());
    m_reinicia = resolve<void (*)()>(m_handle, "Roteiro_Reinicia");
    m_enfileira = resolve<void (*)(const char*)>(m_handle, "Roteiro_Enfileira");
    m_total = resolve<int (*)()>(m_handle, "Roteiro_TotalChamadas");
    m_chamada = resolve<const char* (*)(int)>(m_handle, "Roteiro_Chamada");
    // Clears any queue and call record left from an earlier test, because the library's globals
    // outlive a single fixture while any handle keeps the library loaded.
    reinicia();
}

Roteiro::~Roteiro()
{
    dlclose(m_handle);
}

void Roteiro::reinicia() const
{
    m_reinicia();
}

void Roteiro::enfileira(const QByteArray& resposta) const
{
    m_enfileira(resposta.constData());
}

QList<QByteArray> Roteiro::chamadas() const
{
    QList<QByteArray> lista;
    // m_total is asked on each pass, and each record is copied out because the pointer refers into
    // the library's storage.
    for (int i = 0; i < m_total(); ++i)
        lista.append(QByteArray(m_chamada(i)));
    return lista;
}

QList<QByteArray> Roteiro::argumentos(int chamada) const
{
    // value() gives an empty array for an index out of range; split then yields one empty part,
    // which removeFirst drops, so the result is empty.
    QList<QByteArray> partes = chamadas().value(chamada).split('|');
    if (!partes.isEmpty())
        partes.removeFirst();
    return partes;
}

QString bibliotecaRoteiro()
{
    return QStringLiteral(SAT_ROTEIRO);
}

QString bibliotecaSemBloquear()
{
    return QStringLiteral(SAT_ROTEIRO_SEM_BLOQUEAR);
}

QString bibliotecaSemUltimaSessao()
{
    return QStringLiteral(SAT_ROTEIRO_SEM_ULTIMA);
}

QByteArray respostaReal(const QString& arquivo, int linha)
{
    const QList<QByteArray> linhas = amostra(QStringLiteral("respostas/") + arquivo).split('\n');
    // Lines count from 0; a file that ends in a newline has an extra empty last line, which is
    // still returned.
    if (linha >= linhas.size())
        throw std::runtime_error("no such sample line");
    return linhas[linha];
}

const QDateTime DriverComRoteiro::kMomento(QDate(2024, 3, 15), QTime(10, 20, 30, 456));

void preparaComoSetUp(TSatDriver& driver, const QString& nomeDll)
{
    QDir().mkpath(PastaBase::sob({QStringLiteral("Log")}));
    driver.Modelo = TModeloSat::satDinamico_cdecl;
    driver.NomeDLL = nomeDll;
    driver.ArqLOG = PastaBase::sob(
        {QStringLiteral("Log"),
         QStringLiteral("log_%1.txt").arg(Relogio::agora().toString(QStringLiteral("ddMMyyyy")))});
    driver.Config.ide_numeroCaixa = 1;
    driver.Config.setEhUTF8(true);
    driver.Config.infCFe_versaoDadosEnt = 0.07;
    driver.ConfigArquivos.SalvarCFe = true;
    driver.ConfigArquivos.SalvarCFeCanc = true;
    driver.ConfigArquivos.SalvarEnvio = true;
    driver.ConfigArquivos.SepararPorMes = true;
    driver.ConfigArquivos.PastaCFeVenda = PastaBase::sob({QStringLiteral("VENDA")});
    driver.ConfigArquivos.PastaCFeCancelamento = PastaBase::sob({QStringLiteral("CANCELADO")});
    driver.ConfigArquivos.PastaEnvio = PastaBase::sob({QStringLiteral("ENVIADO")});
    driver.OnGetcodigoDeAtivacao = [](QByteArray& chave) {
        chave = "12345678";
    };
}

QStringList textosDoLog(const QString& arquivo)
{
    // A stamp is dd/dd/dd dd:dd:dd:ddd followed by " - ", anchored at a line start by the
    // multiline option; each text runs to the next stamp, so texts spanning several lines stay
    // whole.
    static const QRegularExpression carimbo(
        QStringLiteral(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d\d\d - )"),
        QRegularExpression::MultilineOption);
    const QString texto = CodePage::deCp1252(conteudoDoArquivo(arquivo));
    QList<QRegularExpressionMatch> inicios;
    for (auto achado = carimbo.globalMatch(texto); achado.hasNext();)
        inicios.append(achado.next());
    QStringList textos;
    for (qsizetype i = 0; i < inicios.size(); ++i) {
        const auto inicio = inicios[i].capturedEnd();
        const auto fim = i + 1 < inicios.size() ? inicios[i + 1].capturedStart() : texto.size();
        QString linha = texto.mid(inicio, fim - inicio);
        // Only the single CRLF before the next stamp, or before the end of the file, is removed.
        if (linha.endsWith(QStringLiteral("\r\n")))
            linha.chop(2);
        textos.append(linha);
    }
    return textos;
}

DriverComRoteiro::DriverComRoteiro()
{
    // The clock is fixed first because the set-up takes the log file name from it, e.g.
    // log_15032024.txt.
    Relogio::fixaParaTestes(kMomento);
    preparaComoSetUp(m_driver, bibliotecaRoteiro());
}

DriverComRoteiro::~DriverComRoteiro()
{
    m_driver.DesInicializar();
    Relogio::fixaParaTestes(QDateTime());
}

QString DriverComRoteiro::arquivoDoLog() const
{
    return m_driver.ArqLOG;
}

QStringList DriverComRoteiro::textosDoLog() const
{
    return ::textosDoLog(arquivoDoLog());
}

QString DriverComRoteiro::pasta(const QString& nome) const
{
    return PastaBase::sob({nome});
}
