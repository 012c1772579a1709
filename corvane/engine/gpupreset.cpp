/*
 * Maps what was learned about the graphics adapter to one of three presets, plus the line to log
 * for it. choosePreset checks in a fixed order: a failed detection step, then a software renderer,
 * then an unknown adapter, then memory and feature-level tiers. tierLine builds the shared log
 * text for each tier.
 */
#include "gpupreset.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr uint64_t highEndMemory = 4294967296ull; // 4 GiB
constexpr uint64_t midRangeMemory = 1073741824ull; // 1 GiB
constexpr uint32_t level11_1 = 0xb100;
constexpr uint32_t level11_0 = 0xb000;

std::string tierLine(const char *tier, const GpuFacts &facts,
                     const char *preset)
{
    char line[256];
    // Shifting dedicatedVideoMemory right by 20 gives MiB, so 4294967296 becomes 4096. %04X prints
    // the level as four upper-case hex digits, so 0xb100 is printed as B100.
    snprintf(line, sizeof(line),
             "[HX2] GPU auto-detect: %s (VRAM=%llu MB, FL=%04X) -> %s preset",
             tier, (unsigned long long)(facts.dedicatedVideoMemory >> 20),
             facts.featureLevel, preset);
    return line;
}

} // namespace

PresetChoice choosePreset(const GpuFacts &facts)
{
    if (!facts.failedStep.empty())
        return {"speed", "[HX2] GPU auto-detect: " + facts.failedStep +
                             " FAILED -> Speed preset"};
    // A software rasteriser cannot carry more than the lightest preset,
    // however much memory it claims.
    if (facts.softwareRenderer)
        return {"speed", tierLine("LOW-END", facts, "Speed")};
    // An unknown adapter gets balanced with an empty log line, so nothing is logged.
    if (!facts.adapterKnown)
        return {"balanced", {}};

    // Both bounds must hold. For example, 8192 MiB at level11_0 fails here and falls through to
    // balanced.
    if (facts.dedicatedVideoMemory >= highEndMemory &&
        facts.featureLevel >= level11_1)
        return {"quality", tierLine("HIGH-END", facts, "Quality")};
    if (facts.dedicatedVideoMemory >= midRangeMemory &&
        facts.featureLevel >= level11_0)
        return {"balanced", tierLine("MID-RANGE", facts, "Balanced")};
    // Anything under 1 GiB or below level11_0 ends here, for example 1023 MiB at level11_1.
    return {"speed", tierLine("LOW-END", facts, "Speed")};
}
