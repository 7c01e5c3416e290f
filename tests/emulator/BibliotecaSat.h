#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The sixteen functions of an ER-SAT library, loaded with dlopen the way a program loads a
// maker's library. The library is unloaded when the object goes.
class BibliotecaSat final
{
public:
    explicit BibliotecaSat(const QString& caminho);
    ~BibliotecaSat();
    BibliotecaSat(const BibliotecaSat&) = delete;
    BibliotecaSat& operator=(const BibliotecaSat&) = delete;

    // Whether a library of that path is still loaded in the process.
    static bool carregada(const QString& caminho);

    const char* (*AtivarSAT)(int, int, const char*, const char*, int) = nullptr;
    const char* (*ComunicarCertificadoICPBRASIL)(int, const char*, const char*) = nullptr;
    const char* (*EnviarDadosVenda)(int, const char*, const char*) = nullptr;
    const char* (*CancelarUltimaVenda)(int, const char*, const char*, const char*) = nullptr;
    const char* (*ConsultarSAT)(int) = nullptr;
    const char* (*TesteFimAFim)(int, const char*, const char*) = nullptr;
    const char* (*ConsultarStatusOperacional)(int, const char*) = nullptr;
    const char* (*ConsultarNumeroSessao)(int, const char*, int) = nullptr;
    const char* (*ConfigurarInterfaceDeRede)(int, const char*, const char*) = nullptr;
    const char* (*AssociarAssinatura)(int, const char*, const char*, const char*) = nullptr;
    const char* (*AtualizarSoftwareSAT)(int, const char*) = nullptr;
    const char* (*ExtrairLogs)(int, const char*) = nullptr;
    const char* (*BloquearSAT)(int, const char*) = nullptr;
    const char* (*DesbloquearSAT)(int, const char*) = nullptr;
    const char* (*TrocarCodigoDeAtivacao)(int, const char*, int, const char*,
                                          const char*) = nullptr;
    const char* (*ConsultarUltimaSessaoFiscal)(int, const char*) = nullptr;

private:
    void* m_handle = nullptr;
};

// An answer copied at once and decoded from UTF-8, with its fields.
struct RespostaSat {
    explicit RespostaSat(const char* resposta);

    QString texto;
    QStringList campos;

    QString campo(int numero) const { return campos.value(numero - 1); } // numbered from 1
    int sessao() const { return campo(1).toInt(); }
    QString codigo() const { return campo(2); }
    // Field 7 of a sale or cancellation answer, field 6 of a test: the base64 document.
    QByteArray documento(int numero = 7) const;
};
