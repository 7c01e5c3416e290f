#pragma once

#include <QString>

struct TSatStatus;

// The operator's view of a device's operational status: seventeen "NAME.....: value" lines,
// each label padded with dots to fifteen characters, joined with CR LF and with no line break
// after the last. Dates follow the Brazilian regional formats; a date that did not read is
// left blank.
QString relatorioDoStatus(const TSatStatus& aStatus);
