#include "browserpage.h"
#include "framepacer.h"
#include "inputmapping.h"
#include "recoverybackoff.h"

#include <QImage>

#include <gtest/gtest.h>

#include <obs-interaction.h>

using namespace inputmapping;

TEST(InputMapping, KeysFromKeysymOrText)
{
    struct Case {
        uint32_t keysym;
        const char *text;
        int key;
    } cases[] = {
        {0xff08, "", Qt::Key_Backspace}, {0xff0d, "\r", Qt::Key_Return},
        {0xff51, "", Qt::Key_Left},      {0xffff, "", Qt::Key_Delete},
        {0xffbe, "", Qt::Key_F1},        {0xffc9, "", Qt::Key_F12},
        {'a', "a", Qt::Key_A},           {'A', "A", Qt::Key_A},
        {'7', "7", Qt::Key_7},           {0x20, " ", Qt::Key_Space},
        {0, "\xe4\xb8\xad", 0x4e2d},     // text without a keysym (input method)
        {'q', "", Qt::Key_Q},            {0x12345, "", Qt::Key_unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qtKey(c.keysym, QString::fromUtf8(c.text)), c.key) << std::hex << c.keysym;
}

TEST(InputMapping, ModifiersAndButtons)
{
    EXPECT_EQ(keyboardModifiers(INTERACT_SHIFT_KEY | INTERACT_CONTROL_KEY),
              Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(keyboardModifiers(INTERACT_ALT_KEY | INTERACT_MOUSE_LEFT), Qt::AltModifier);
    EXPECT_EQ(mouseButtons(INTERACT_MOUSE_LEFT | INTERACT_MOUSE_RIGHT | INTERACT_SHIFT_KEY),
              Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(mouseButton(MOUSE_MIDDLE), Qt::MiddleButton);
    EXPECT_EQ(mouseButton(7), Qt::NoButton);
}

TEST(FramePacer, SteadyCadenceWithoutDriftAndTheLatestIsNotLost)
{
    const uint64_t ms = 1000000;
    FramePacer pacer(25); // 40 ms
    EXPECT_EQ(pacer.rendered(1000 * ms), 0u);
    pacer.delivered(1000 * ms);
    // Too early: owed in the next slot.
    EXPECT_EQ(pacer.rendered(1010 * ms), 1040 * ms);
    EXPECT_TRUE(pacer.deliveryOwed());
    // The timer fires late; the slot after stays where it was.
    pacer.delivered(1043 * ms);
    EXPECT_FALSE(pacer.deliveryOwed());
    EXPECT_EQ(pacer.rendered(1060 * ms), 1080 * ms);
    // Slightly early (within an eighth of the interval) counts as on time.
    EXPECT_EQ(pacer.rendered(1077 * ms), 0u);
    pacer.delivered(1077 * ms);
    // 60 renders a second give 25 deliveries a second.
    int deliveries = 0;
    uint64_t owedAt = 0;
    for (uint64_t t = 1100 * ms; t < 2100 * ms; t += ms) {
        if (owedAt && t >= owedAt) {
            pacer.delivered(t);
            ++deliveries;
            owedAt = 0;
        }
        if ((t / ms) % 16 == 0 && !owedAt) {
            const uint64_t at = pacer.rendered(t);
            if (at == 0) {
                pacer.delivered(t);
                ++deliveries;
            } else {
                owedAt = at;
            }
        }
    }
    EXPECT_GE(deliveries, 24);
    EXPECT_LE(deliveries, 26);
    // After a long pause a render goes out at once.
    EXPECT_EQ(pacer.rendered(9000 * ms), 0u);
}

TEST(RecoveryBackoff, ImmediateThenGrowingToAnUpperBoundAndAfreshAfterAStableMinute)
{
    RecoveryBackoff backoff;
    int64_t now = 0;
    backoff.started(now);
    // Crashing a second after each start: 0, 1, 2, 4, 8, 16 s, then 30 s.
    const int64_t expected[] = {0, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (int64_t delay : expected) {
        now += 1000;
        EXPECT_EQ(backoff.lost(now), delay) << "after " << backoff.lossesInARow() << " losses";
        now += delay;
        backoff.started(now);
    }
    // Long waits in between do not count as time alive: only a start does.
    EXPECT_EQ(backoff.lost(now + 59999), 30000);
    backoff.started(now + 100000);
    // Up for a minute: the next loss is mended at once again.
    EXPECT_EQ(backoff.lost(now + 160000), 0);
    EXPECT_EQ(backoff.lost(now + 160001), 1000);
    backoff.reset(); // a new address
    EXPECT_EQ(backoff.lost(now + 160002), 0);
}

TEST(StraightAlpha, OpaquePicturesPassUnchangedTranslucentOnesAreUnpremultiplied)
{
    QImage opaque(4, 2, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(qRgba(10, 20, 30, 255));
    toStraightAlpha(opaque);
    EXPECT_EQ(opaque.format(), QImage::Format_ARGB32);
    EXPECT_EQ(opaque.pixel(3, 1), qRgba(10, 20, 30, 255));

    QImage translucent(4, 2, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(qRgba(255, 0, 0, 255));
    // Half-transparent red, premultiplied: (128, 0, 0, 128).
    reinterpret_cast<QRgb *>(translucent.scanLine(1))[2] = qRgba(128, 0, 0, 128);
    toStraightAlpha(translucent);
    EXPECT_EQ(translucent.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qRed(translucent.pixel(2, 1)), 255);
    EXPECT_EQ(qAlpha(translucent.pixel(2, 1)), 128);
}
