#pragma once

// How user.ini remembers a password: Base64 of its UTF-8 bytes.

#include <QString>

namespace passwordtext {

QString encode(const QString &password);
QString decode(const QString &stored);

} // namespace passwordtext
