/*
 * Checks the screen record text format against hand-written strings. The cases cover the
 * field-count minimum, the later record winning for a repeated device, and numbers that fail to
 * parse reading as 0. They also cover a name with a comma shifting every field after it, and
 * formatted text parsing back to the same records.
 */
#include "screenrecord.h"

#include "testsupport/qtprinters.h"

#include <gtest/gtest.h>

using namespace screenrecords;

// "...,100,,extra;" has nine fields and is still read. The last case repeats D1, so the map keeps
// a single record.
TEST(ScreenRecords, PhysicalNeedsEightFieldsAndTheLaterDeviceWins)
{
    const struct {
        const char *stored;
        int count;
    } cases[] = {
        {"", 0},
        {"A,D1,0,0,1920,1080,100,;", 1},
        {"A,D1,0,0,1920,1080,100;", 0}, // 7 fields
        {"A,D1,0,0,1920,1080,100,,extra;B,D2,1920,0,1280,720,80,F2;", 2},
        {"A,D1,0,0,1920,1080,100,;B,D1,5,5,640,480,50,F1;", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parsePhysical(QString::fromUtf8(c.stored)).size(), c.count) << c.stored;

    // The second record replaces the first for D1, and its "x" in the y field reads as 0.
    const auto screens = parsePhysical(QStringLiteral("A,D1,0,0,1920,1080,100,;B,D1,5,x,640,480,50,F1;"));
    const ScreenRecord &r = screens.value(QStringLiteral("D1"));
    EXPECT_EQ(r.name, QStringLiteral("B"));
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 0); // not a number
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.brightness, 50);
    EXPECT_EQ(r.shortcut, QStringLiteral("F1"));
}

TEST(ScreenRecords, VirtualKeepsOrderAndACommaShiftsTheFields)
{
    const auto screens = parseVirtual(QStringLiteral("V1,10,20,640,360,80,Ctrl+1;V2,0,0,100,100,100,;"));
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].name, QStringLiteral("V1"));
    EXPECT_EQ(screens[0].y, 20);
    EXPECT_EQ(screens[0].brightness, 80);
    EXPECT_EQ(screens[0].shortcut, QStringLiteral("Ctrl+1"));
    EXPECT_EQ(screens[1].name, QStringLiteral("V2"));
    EXPECT_TRUE(screens[1].shortcut.isEmpty());

    // "a,b" as a name: every field after it moves one place.
    const auto shifted = parseVirtual(QStringLiteral("a,b,10,20,640,360,80,;"));
    ASSERT_EQ(shifted.size(), 1);
    EXPECT_EQ(shifted[0].name, QStringLiteral("a"));
    EXPECT_EQ(shifted[0].x, 0);
    EXPECT_EQ(shifted[0].y, 10);
    // Six fields fall short of the seven a virtual record needs, so nothing is read.
    EXPECT_TRUE(parseVirtual(QStringLiteral("a,b,1,2,3,4;")).isEmpty());
}

TEST(ScreenRecords, FormattedRecordsReadBackAndUnsafeNamesAreRefused)
{
    // Aggregate order follows the struct: name, deviceName, x, y, width, height, brightness,
    // shortcut.
    ScreenRecord p{QStringLiteral("左屏"), QStringLiteral(":0.0"), 0, 0, 1920, 1080, 90, QStringLiteral("Ctrl+F1")};
    EXPECT_EQ(formatPhysical({p}), QStringLiteral("左屏,:0.0,0,0,1920,1080,90,Ctrl+F1;"));
    EXPECT_EQ(parsePhysical(formatPhysical({p})).value(QStringLiteral(":0.0")).name, p.name);
    ScreenRecord v{QStringLiteral("V"), QString(), 1, 2, 3, 4, 100, QString()};
    // Equal virtual records are both written, because the virtual list, unlike the physical map,
    // keeps duplicates.
    EXPECT_EQ(formatVirtual({v, v}), QStringLiteral("V,1,2,3,4,100,;V,1,2,3,4,100,;"));

    EXPECT_TRUE(isStorableField(QStringLiteral("大厅 左")));
    EXPECT_FALSE(isStorableField(QStringLiteral("a,b")));
    EXPECT_FALSE(isStorableField(QStringLiteral("a;b")));
}
