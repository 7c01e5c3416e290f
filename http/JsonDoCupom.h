#pragma once

#include <QJsonObject>

struct TCupomHttp;

// A coupon as GET /v1/cupons/{id} shows it; xml_autorizado only when it was read.
QJsonObject jsonDoCupom(const TCupomHttp& aCupom, bool aComXml);
