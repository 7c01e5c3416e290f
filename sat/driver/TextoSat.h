#pragma once

#include <QByteArray>
#include <QString>

// How the driver prepares the texts it hands to a device library and reads back.
namespace TextoSat
{

inline constexpr char kDeclaracaoUtf8[] = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Without leading and trailing blanks and control characters.
QByteArray apara(const QByteArray& texto);

// Whether the first 50 characters declare encoding UTF-8.
bool declaraUtf8(const QByteArray& documento);

// Whether the document holds an XML declaration: "<?" followed later by "?>".
bool temDeclaracao(const QByteArray& documento);

// A document ready for EnviarDadosVenda or CancelarUltimaVenda: trimmed and, unless it declares
// UTF-8 already, converted from the system's 8-bit code page to UTF-8 with the UTF-8
// declaration in front (in place of any declaration it had).
QByteArray documentoParaEnvio(const QByteArray& documento);

// The document as text for the driver log: UTF-8 when it declares so, else the 8-bit code page.
QString textoDoDocumento(const QByteArray& documento);

QString somenteDigitos(const QString& texto);

} // namespace TextoSat
