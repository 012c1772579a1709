/*
 * Turns a monitor's EDID bytes into a short product name: anything under 128 bytes gives nothing,
 * and only the first 256 bytes are read. The vendor letters come from bytes 8-9 and the name from
 * the first of the four descriptors tagged as a monitor name.
 */
#include "edid.h"

namespace {

constexpr int baseBlockSize = 128;
constexpr int largestBlockRead = 256;
constexpr int descriptorSize = 18;
constexpr int descriptorStarts[] = {54, 72, 90, 108};
constexpr unsigned char monitorNameTag = 0xFC;
constexpr int nameOffset = 5;
constexpr int nameLength = 13;

// Bytes 8-9, big-endian: three five-bit letters, 1 = "A".
QString vendorLetters(const QByteArray &edid)
{
    // Example: 0x10AC holds 4, 5 and 12, which plus 0x40 read "D", "E", "L".
    const unsigned word = (static_cast<unsigned char>(edid[8]) << 8) | static_cast<unsigned char>(edid[9]);
    QString letters;
    for (int shift : {10, 5, 0})
        letters += QChar(((word >> shift) & 0x1F) + 0x40);
    return letters;
}

// The text of the first monitor name descriptor, up to its line feed or NUL.
QString monitorName(const QByteArray &edid)
{
    for (int start : descriptorStarts) {
        // Descriptors come in increasing order, so the first that does not fit ends the search.
        if (start + descriptorSize > edid.size())
            break;
        if (static_cast<unsigned char>(edid[start + 3]) != monitorNameTag)
            continue;
        QByteArray name = edid.mid(start + nameOffset, nameLength);
        for (int i = 0; i < name.size(); ++i) {
            if (name[i] == '\n' || name[i] == '\0') {
                name.truncate(i);
                break;
            }
        }
        return QString::fromUtf8(name).trimmed();
    }
    return QString();
}

} // namespace

QString edidProductName(const QByteArray &edid)
{
    if (edid.size() < baseBlockSize)
        return QString();
    const QByteArray block = edid.left(largestBlockRead);
    const QString vendor = vendorLetters(block);
    const QString name = monitorName(block);
    // Without a name the vendor letters stand alone, with no trailing space.
    return name.isEmpty() ? vendor : vendor + QLatin1Char(' ') + name;
}
