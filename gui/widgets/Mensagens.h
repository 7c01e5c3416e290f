#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Every message box and file dialog of the program goes through here, so that tests can read
// what was shown and answer it.
namespace Mensagens
{

void informacao(QWidget* pai, const QString& texto);
void erro(QWidget* pai, const QString& texto);
// True when the operator answers Yes.
bool pergunta(QWidget* pai, const QString& texto);

// The chosen file, or empty when the operator cancels.
QString arquivoParaAbrir(QWidget* pai, const QString& titulo, const QString& filtro);
QString arquivoParaSalvar(QWidget* pai, const QString& titulo, const QString& nomeProposto,
                          const QString& filtro, const QString& extensaoPadrao);

enum class Tipo { Informacao, Erro, Pergunta, AbrirArquivo, SalvarArquivo };

struct Mostrada {
    Tipo tipo;
    QString texto;
};

// Stands in for the real dialogs while installed: records what would be shown and answers
// from its queues (No and a cancelled file dialog when a queue is empty).
class RespostasDeTeste
{
public:
    RespostasDeTeste();
    ~RespostasDeTeste();
    RespostasDeTeste(const RespostasDeTeste&) = delete;
    RespostasDeTeste& operator=(const RespostasDeTeste&) = delete;

    void respondeSim() { m_respostas.append(true); }
    void respondeNao() { m_respostas.append(false); }
    void escolheArquivo(const QString& caminho) { m_arquivos.append(caminho); }

    const QList<Mostrada>& mostradas() const { return m_mostradas; }
    QStringList textos() const;
    void limpa() { m_mostradas.clear(); }

    // Used by the functions above.
    bool registraPergunta(const QString& texto);
    QString registraArquivo(Tipo tipo, const QString& texto);
    void registra(Tipo tipo, const QString& texto) { m_mostradas.append({tipo, texto}); }

private:
    QList<Mostrada> m_mostradas;
    QList<bool> m_respostas;
    QStringList m_arquivos;
};

} // namespace Mensagens
