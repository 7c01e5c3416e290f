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
    for (int i = 0; i < m_total(); ++i)
        lista.append(QByteArray(m_chamada(i)));
    return lista;
}

QList<QByteArray> Roteiro::argumentos(int chamada) const
{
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

QByteArray amostra(const QString& caminhoRelativo)
{
    QFile arquivo(QStringLiteral(VORANTIS_SAMPLES_DIR "/") + caminhoRelativo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing sample " + caminhoRelativo.toStdString());
    return arquivo.readAll();
}

QByteArray respostaReal(const QString& arquivo, int linha)
{
    const QList<QByteArray> linhas = amostra(QStringLiteral("respostas/") + arquivo).split('\n');
    if (linha >= linhas.size())
        throw std::runtime_error("no such sample line");
    return linhas[linha];
}

const QDateTime DriverComRoteiro::kMomento(QDate(2024, 3, 15), QTime(10, 20, 30, 456));

DriverComRoteiro::DriverComRoteiro()
{
    Relogio::fixaParaTestes(kMomento);
    QDir().mkpath(PastaBase::sob({QStringLiteral("Log")}));
    m_driver.Modelo = TModeloSat::satDinamico_cdecl;
    m_driver.NomeDLL = bibliotecaRoteiro();
    m_driver.ArqLOG = PastaBase::sob({QStringLiteral("Log"), QStringLiteral("log_15032024.txt")});
    m_driver.Config.ide_numeroCaixa = 1;
    m_driver.Config.setEhUTF8(true);
    m_driver.Config.infCFe_versaoDadosEnt = 0.07;
    m_driver.ConfigArquivos.SalvarCFe = true;
    m_driver.ConfigArquivos.SalvarCFeCanc = true;
    m_driver.ConfigArquivos.SalvarEnvio = true;
    m_driver.ConfigArquivos.SepararPorMes = true;
    m_driver.ConfigArquivos.PastaCFeVenda = pasta(QStringLiteral("VENDA"));
    m_driver.ConfigArquivos.PastaCFeCancelamento = pasta(QStringLiteral("CANCELADO"));
    m_driver.ConfigArquivos.PastaEnvio = pasta(QStringLiteral("ENVIADO"));
    m_driver.OnGetcodigoDeAtivacao = [](QByteArray& chave) {
        chave = "12345678";
    };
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
    static const QRegularExpression carimbo(
        QStringLiteral(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d\d\d - )"),
        QRegularExpression::MultilineOption);
    const QString texto = CodePage::deCp1252(conteudoDoArquivo(arquivoDoLog()));
    QStringList textos;
    auto achado = carimbo.globalMatch(texto);
    QList<QRegularExpressionMatch> inicios;
    while (achado.hasNext())
        inicios.append(achado.next());
    for (qsizetype i = 0; i < inicios.size(); ++i) {
        const auto inicio = inicios[i].capturedEnd();
        const auto fim = i + 1 < inicios.size() ? inicios[i + 1].capturedStart() : texto.size();
        QString linha = texto.mid(inicio, fim - inicio);
        if (linha.endsWith(QStringLiteral("\r\n")))
            linha.chop(2);
        textos.append(linha);
    }
    return textos;
}

QStringList DriverComRoteiro::textosDesde(int primeiro) const
{
    return textosDoLog().mid(primeiro);
}

QString DriverComRoteiro::pasta(const QString& nome) const
{
    return PastaBase::sob({nome});
}
