// Monitor names from EDID blocks.

#include "edid.h"

#include "testsupport/qtprinters.h"

#include <gtest/gtest.h>

namespace {

// A base block of the given size whose vendor word (bytes 8-9) is vendor,
// with nameBytes written from byte 5 of the descriptor at descriptorStart,
// marked as a monitor name (byte 3 = 0xFC). Other descriptors hold a range
// (0xFD) descriptor, as real monitors have.
QByteArray edidBlock(int size, quint16 vendor, int descriptorStart, const QByteArray &nameBytes)
{
    QByteArray block(size, '\0');
    block[8] = char(vendor >> 8);
    block[9] = char(vendor & 0xFF);
    // Each descriptor that fits gets the range tag, so only the one chosen below carries the name
    // tag.
    for (int start : {54, 72, 90, 108}) {
        if (start + 18 <= size)
            block[start + 3] = char(0xFD);
    }
    // A negative descriptorStart leaves every descriptor as a range, giving a block with no name.
    if (descriptorStart >= 0) {
        block[descriptorStart + 3] = char(0xFC);
        // Name bytes past the block's end are dropped rather than written.
        for (int i = 0; i < nameBytes.size() && descriptorStart + 5 + i < size; ++i)
            block[descriptorStart + 5 + i] = nameBytes[i];
    }
    return block;
}

// "DEL": D = 4, E = 5, L = 12 in five-bit letters.
constexpr quint16 del = (4 << 10) | (5 << 5) | 12;

struct EdidCase {
    const char *what;
    QByteArray edid;
    QString expected;
};

} // namespace

// The cases cover the size limit, each way a name can end, trimming, UTF-8 text, a missing or
// empty name, and extra blocks.
TEST(EdidProductName, VendorLettersAndMonitorName)
{
    // The 120-byte block is rejected by its size before any descriptor is read, so it yields an
    // empty result.
    const EdidCase cases[] = {
        {"no bytes", QByteArray(), QString()},
        {"shorter than a base block",
         edidBlock(127, del, 54, QByteArray("U2415\n       ")), QString()},
        {"name descriptor running past the bytes given",
         edidBlock(120, del, 108, QByteArray("U2415\n")), QString()},
        {"name padded after a line feed",
         edidBlock(128, del, 54, QByteArray("U2415\n       ")), QStringLiteral("DEL U2415")},
        {"text after the line feed", edidBlock(128, del, 54, QByteArray("U2415\nZZZZZZZ")),
         QStringLiteral("DEL U2415")},
        {"name ended by NUL", edidBlock(128, del, 72, QByteArray("U2415\0zzz", 9)),
         QStringLiteral("DEL U2415")},
        {"name filling all 13 bytes", edidBlock(128, del, 108, QByteArray("ABCDEFGHIJKLM")),
         QStringLiteral("DEL ABCDEFGHIJKLM")},
        {"spaces around the name", edidBlock(128, del, 90, QByteArray("  LG TV \n")),
         QStringLiteral("DEL LG TV")},
        {"UTF-8 name", edidBlock(128, del, 54, QByteArray("显示器\n")),
         QStringLiteral("DEL 显示器")},
        {"no name descriptor", edidBlock(128, del, -1, QByteArray()), QStringLiteral("DEL")},
        {"empty name", edidBlock(128, del, 54, QByteArray("\n   ")), QStringLiteral("DEL")},
        {"other vendor letters", edidBlock(256, (26 << 10) | (25 << 5) | 24, 54, QByteArray("X\n")),
         QStringLiteral("ZYX X")},
        {"extension blocks after the base block",
         edidBlock(384, del, 54, QByteArray("U2415\n")), QStringLiteral("DEL U2415")},
    };
    // Each failure names its case through what.
    for (const EdidCase &c : cases)
        EXPECT_EQ(edidProductName(c.edid), c.expected) << c.what;
}

TEST(EdidProductName, FirstNameDescriptorWins)
{
    // The name at 72 comes before the one at 90 in descriptor order, so FIRST must win.
    QByteArray block = edidBlock(128, del, 72, QByteArray("FIRST\n"));
    block[90 + 3] = char(0xFC);
    // SECOND and its line feed fill exactly the seven bytes replaced, so the block keeps its 128
    // bytes.
    block.replace(90 + 5, 7, QByteArray("SECOND\n"));
    EXPECT_EQ(edidProductName(block), QStringLiteral("DEL FIRST"));
}
