// The allocator gives large blocks back to the system once they are freed,
// also when short-lived threads made them and something they allocated
// afterwards lives on (as a background source's threads do).

#include "memorypolicy.h"

#include "testsupport/processmemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

TEST(MemoryPolicy, FramesFreedByShortLivedThreadsLeaveNothingResident)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks on purpose and has no "
                    "such setting";
#endif
    ASSERT_TRUE(memorypolicy::returnLargeBlocks());

    constexpr size_t frameBytes = 640 * 360 * 3 / 2; // one I420 picture
    constexpr int framesPerThread = 32;              // about 11 MB
    std::vector<void *> survivors;
    const long before = residentKb();
    for (int round = 0; round < 8; ++round) {
        std::thread([&survivors] {
            std::vector<void *> frames;
            for (int i = 0; i < framesPerThread; ++i) {
                void *frame = std::malloc(frameBytes);
                ASSERT_NE(frame, nullptr);
                std::memset(frame, i + 1, frameBytes); // resident, not only reserved
                frames.push_back(frame);
            }
            // A small object made after the frames outlives them, as a
            // source's caches outlive its pictures.
            survivors.push_back(std::malloc(64));
            for (void *frame : frames)
                std::free(frame);
        }).join();
    }
    const long grownKb = residentKb() - before;
    for (void *survivor : survivors)
        std::free(survivor);

    // Without the policy the frames of the second and later threads come
    // from an arena and stay there: 11 MB and more.
    EXPECT_LT(grownKb, 4 * 1024);
}
