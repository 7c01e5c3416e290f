#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The bytes of each settings file as last read whole, so that a file that stops being readable
// while the program runs (a permission changed, an editor caught between truncating and writing
// it, the file deleted) leaves the program on the settings it had, not on the compiled-in
// defaults: another database, other credentials, no devices.
namespace UltimaLeituraBoa
{

// The file's bytes: the ones read before while the file is the same one, with the same size and
// the same time of its last change (not within the last second); read now when it changed and
// can be, otherwise the last good ones, saying so once on
// standard error each time the file goes from read to unreadable and back. Nothing when the file
// cannot be read and never was in this process: the defaults then apply, as at start-up.
std::optional<QByteArray> le(const QString& aCaminho);

} // namespace UltimaLeituraBoa
