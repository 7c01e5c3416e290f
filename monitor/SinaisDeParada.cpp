/*
 * A waiting thread forwards each nonzero signal number from the notice to this object's thread as
 * paradaPedida.
 */
#include "monitor/SinaisDeParada.h"

#include <QMetaObject>

TSinaisDeParada::TSinaisDeParada(QObject* aPai)
    : QObject(aPai)
{
    m_espera = std::thread([this] {
        // A zero from espera ends the loop.
        while (const int sinal = m_aviso.espera()) {
            QMetaObject::invokeMethod(
                this, [this, sinal] { emit paradaPedida(sinal); }, Qt::QueuedConnection);
        }
    });
}

TSinaisDeParada::~TSinaisDeParada()
{
    m_aviso.interrompe();
    m_espera.join();
}
