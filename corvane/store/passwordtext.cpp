/*
 * Stores a password as Base64 of its UTF-8 bytes and turns such text back into the password, so
 * decode reverses encode for ordinary text.
 */
#include "passwordtext.h"

#include <QByteArray>

namespace passwordtext {

QString encode(const QString &password)
{
    return QString::fromLatin1(password.toUtf8().toBase64());
}

QString decode(const QString &stored)
{
    return QString::fromUtf8(QByteArray::fromBase64(stored.toLatin1()));
}

} // namespace passwordtext
