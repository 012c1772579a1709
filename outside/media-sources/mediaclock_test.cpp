#include "mediaclock.h"

#include <gtest/gtest.h>

TEST(MediaClock, MediaTimeFollowsSystemTimeAndStandsStillWhilePaused)
{
    MediaClock clock;
    clock.anchor(1000, 5000); // media 5000 is due at system 1000
    EXPECT_EQ(clock.dueAt(5000), 1000u);
    EXPECT_EQ(clock.dueAt(5300), 1300u);
    EXPECT_EQ(clock.mediaTimeAt(1200), 5200);

    clock.pause(1500);
    EXPECT_TRUE(clock.paused());
    EXPECT_EQ(clock.mediaTimeAt(9999), 5500);
    clock.pause(1700); // a second pause changes nothing
    clock.resume(2500);
    EXPECT_FALSE(clock.paused());
    // Everything after the pause is due 1000 later.
    EXPECT_EQ(clock.dueAt(5600), 2600u);
    EXPECT_EQ(clock.mediaTimeAt(2500), 5500);
}

TEST(MediaClock, AnchorBeforeTheMediaStartWorks)
{
    MediaClock clock;
    clock.anchor(10, 1000000); // large media time, small system time
    EXPECT_EQ(clock.dueAt(1000000 + 40), 50u);
}
