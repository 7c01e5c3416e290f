/*
 * Each dialog function first checks whether a RespostasDeTeste is installed. If one is, it records
 * the text and answers from that object's queues; if not, it shows the real Qt dialog under the
 * program's title. Constructing a RespostasDeTeste installs it, so the one built last wins. Its
 * destructor uninstalls it only if it is still the one installed.
 */
#include "gui/widgets/Mensagens.h"

#include <QFileDialog>
#include <QMessageBox>

namespace Mensagens
{

namespace
{

RespostasDeTeste* g_respostas = nullptr;

const QString kTitulo = QStringLiteral("Vorantis");

} // namespace

RespostasDeTeste::RespostasDeTeste()
{
    g_respostas = this;
}

RespostasDeTeste::~RespostasDeTeste()
{
    if (g_respostas == this)
        g_respostas = nullptr;
}

QStringList RespostasDeTeste::textos() const
{
    QStringList textos;
    for (const Mostrada& m : m_mostradas)
        textos.append(m.texto);
    return textos;
}

bool RespostasDeTeste::registraPergunta(const QString& texto)
{
    registra(Tipo::Pergunta, texto);
    // Answers are consumed in the order they were queued; when the queue is empty, the answer is
    // No.
    return !m_respostas.isEmpty() && m_respostas.takeFirst();
}

QString RespostasDeTeste::registraArquivo(Tipo tipo, const QString& texto)
{
    registra(tipo, texto);
    // An empty file queue returns an empty string, which callers read the same way as a cancelled
    // dialog.
    return m_arquivos.isEmpty() ? QString() : m_arquivos.takeFirst();
}

void informacao(QWidget* pai, const QString& texto)
{
    if (g_respostas)
        return g_respostas->registra(Tipo::Informacao, texto);
    QMessageBox::information(pai, kTitulo, texto, QMessageBox::Ok);
}

void erro(QWidget* pai, const QString& texto)
{
    if (g_respostas)
        return g_respostas->registra(Tipo::Erro, texto);
    QMessageBox::critical(pai, kTitulo, texto, QMessageBox::Ok);
}

bool pergunta(QWidget* pai, const QString& texto)
{
    if (g_respostas)
        return g_respostas->registraPergunta(texto);
    return QMessageBox::question(pai, kTitulo, texto, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString arquivoParaAbrir(QWidget* pai, const QString& titulo, const QString& filtro)
{
    if (g_respostas)
        return g_respostas->registraArquivo(Tipo::AbrirArquivo, titulo);
    return QFileDialog::getOpenFileName(pai, titulo, QString(), filtro);
}

QString arquivoParaSalvar(QWidget* pai, const QString& titulo, const QString& nomeProposto,
                          const QString& filtro, const QString& extensaoPadrao)
{
    // For the save dialog, the recorded text is the proposed file name, not the title.
    if (g_respostas)
        return g_respostas->registraArquivo(Tipo::SalvarArquivo, nomeProposto);
    QFileDialog dialogo(pai, titulo, QString(), filtro);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setDefaultSuffix(extensaoPadrao);
    dialogo.selectFile(nomeProposto);
    // A cancelled dialog, or one that returns no selection, yields an empty string.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    return dialogo.selectedFiles().constFirst();
}

} // namespace Mensagens
