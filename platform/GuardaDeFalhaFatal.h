#pragma once

#include <string>

// A maker's library that crashes takes the whole process down. While a device call is in
// progress, a fatal signal (Windows: an unhandled exception) first writes a short report naming
// the device, the function, the session and the coupon, to standard error and to a file in the
// folder of reports, and then lets the process die as it would have. Only async-signal-safe
// calls run at that moment, so everything the report needs is prepared before the call.
namespace GuardaDeFalhaFatal
{

// Installs the handlers once per process; later calls only change the folder. The folder must
// exist for the file to be written.
void instala(const std::string& aPastaDeRelatorios);

// Marks a device call in progress on the calling thread for its lifetime; a fatal signal on that
// thread reports this call, while other threads make calls of their own. aIdentificacao holds the
// "campo=valor" pairs that the recovery reads back from the report (see Pendente).
class TChamada final
{
public:
    TChamada(const std::string& aFuncao, const std::string& aIdentificacao);
    ~TChamada();
    TChamada(const TChamada&) = delete;
    TChamada& operator=(const TChamada&) = delete;

private:
    // The call's slot in the platform's table; null when none was free.
    void* m_chamada = nullptr;
};

// The name of the file a crash leaves behind until the recovery has counted it; the report is
// then renamed to end in kSufixoRegistrado.
inline constexpr const char* kPrefixo = "falha-aparelho-";
inline constexpr const char* kSufixoPendente = ".pendente";
inline constexpr const char* kSufixoRegistrado = ".txt";

} // namespace GuardaDeFalhaFatal
