/*
 * Finds the codec level a picture size and frame rate need, and fits a wanted level to the levels
 * the hardware lists. AutomaticProfileLevel reduces the size and rate to luma samples per frame
 * and per second. Search then walks the codec's ascending table for the first level whose two
 * limits both hold. ListedProfileLevel works only on level values and keeps no state.
 */
#include "encoders/profilelevels.h"

#include <cmath>

namespace Plugin {
namespace AMD {

namespace {

// One level's ceilings in luma samples: per frame and per second.
struct LevelLimit {
    uint8_t level;
    uint64_t frameSamples;
    uint64_t samplesPerSecond;
};

// Macroblock limits x 256. 4.0 shares 4.1's limits and is left out.
const LevelLimit h264Levels[] = {
    {10, 99 * 256, 1485 * 256},      {11, 396 * 256, 3000 * 256},
    {12, 396 * 256, 6000 * 256},     {13, 396 * 256, 11880 * 256},
    {20, 396 * 256, 11880 * 256},    {21, 792 * 256, 19800 * 256},
    {22, 1620 * 256, 20250 * 256},   {30, 1620 * 256, 40500 * 256},
    {31, 3600 * 256, 108000 * 256},  {32, 5120 * 256, 216000 * 256},
    {41, 8192 * 256, 245760 * 256},  {42, 8704 * 256, 522240 * 256},
    {50, 22080 * 256, 589824 * 256}, {51, 36864 * 256, 983040 * 256},
    {52, 36864 * 256, 2073600 * 256}, {255, 0, 0},
};

// Main tier.
const LevelLimit h265Levels[] = {
    {10, 36864, 552960},        {20, 122880, 3686400},      {21, 245760, 7372800},
    {30, 552960, 16588800},     {31, 983040, 33177600},     {40, 2228224, 66846720},
    {41, 2228224, 133693440},   {50, 8912896, 267386880},   {51, 8912896, 534773760},
    {52, 8912896, 1069547520},  {60, 35651584, 1069547520}, {61, 35651584, 2139095040},
    {62, 35651584, 4278190080}, {255, 0, 0},
};

// Count is deduced from the array, so each table's end marker is found without a separate length.
// Example, 1920x1080 at 60/1: 2073600 per frame and 124416000 per second. For H.264, 41 fails the
// rate (62914560) and 42 fits (2228224, 133693440); for H.265, 40 fails and 41 fits.
template <size_t Count>
ProfileLevel Search(const LevelLimit (&table)[Count], uint64_t frameSamples,
                    uint64_t samplesPerSecond)
{
    // The last entry marks the end and never fits.
    for (size_t i = 0; i + 1 < Count; ++i)
        if (table[i].frameSamples >= frameSamples && table[i].samplesPerSecond >= samplesPerSecond)
            return ProfileLevel(table[i].level);
    // Count - 2 is the last real level, past the 255 marker: 52 for H.264, 62 for H.265.
    return ProfileLevel(table[Count - 2].level);
}

} // namespace

ProfileLevel AutomaticProfileLevel(Codec codec, Size resolution, Rate frameRate)
{
    // Widened before multiplying so two 32-bit dimensions cannot overflow.
    const uint64_t frameSamples = uint64_t(resolution.first) * resolution.second;
    // A zero denominator gives 0 samples per second, leaving the frame size alone to decide; ceil
    // rounds up so a rate like 30000/1001 is never rounded under a limit.
    const uint64_t samplesPerSecond =
        frameRate.second == 0
            ? 0
            : uint64_t(std::ceil(double(frameRate.first) * double(frameSamples) /
                                 double(frameRate.second)));
    if (codec == Codec::HEVC)
        return Search(h265Levels, frameSamples, samplesPerSecond);
    return Search(h264Levels, frameSamples, samplesPerSecond);
}

// Walks listed in its order and stops at the first entry equal to or above wanted; with {31, 40,
// 42} and wanted 41 the result is 42.
ProfileLevel ListedProfileLevel(ProfileLevel wanted, const std::vector<ProfileLevel> &listed)
{
    for (ProfileLevel level : listed) {
        if (level == wanted)
            return wanted;
        if (level > wanted)
            return level;
    }
    // Nothing at or above wanted: wanted is returned even though the list lacks it.
    return wanted;
}

} // namespace AMD
} // namespace Plugin
