/*
 * Unit tests for choosePreset. A table of adapters checks each tier's boundaries and its exact log
 * line. Separate tests cover the software renderer, a failed detection step and an adapter whose
 * memory is unknown.
 */
#include "gpupreset.h"

#include <gtest/gtest.h>

namespace {

// Takes memory in MiB and shifts it to bytes. It marks the adapter known so that the tier checks
// are reached.
GpuFacts adapter(uint64_t vramMiB, uint32_t level)
{
    GpuFacts facts;
    facts.adapterKnown = true;
    facts.dedicatedVideoMemory = vramMiB << 20;
    facts.featureLevel = level;
    return facts;
}

} // namespace

TEST(GpuPreset, TiersByMemoryAndCapability)
{
    struct Case {
        GpuFacts facts;
        const char *preset;
        const char *line;
    } cases[] = {
        {adapter(8192, 0xb100), "quality",
         "[HX2] GPU auto-detect: HIGH-END (VRAM=8192 MB, FL=B100) -> Quality preset"},
        {adapter(4096, 0xb100), "quality",
         "[HX2] GPU auto-detect: HIGH-END (VRAM=4096 MB, FL=B100) -> Quality preset"},
        // plenty of memory but only 3.3-class capability
        {adapter(8192, 0xb000), "balanced",
         "[HX2] GPU auto-detect: MID-RANGE (VRAM=8192 MB, FL=B000) -> Balanced preset"},
        {adapter(2048, 0xb000), "balanced",
         "[HX2] GPU auto-detect: MID-RANGE (VRAM=2048 MB, FL=B000) -> Balanced preset"},
        {adapter(1024, 0xb100), "balanced",
         "[HX2] GPU auto-detect: MID-RANGE (VRAM=1024 MB, FL=B100) -> Balanced preset"},
        {adapter(1023, 0xb100), "speed",
         "[HX2] GPU auto-detect: LOW-END (VRAM=1023 MB, FL=B100) -> Speed preset"},
        {adapter(4096, 0xa000), "speed",
         "[HX2] GPU auto-detect: LOW-END (VRAM=4096 MB, FL=A000) -> Speed preset"},
    };
    // The cases straddle each threshold: 4096 MiB at B100 against 8192 MiB at B000, 1024 against
    // 1023 MiB, and 4096 MiB at A000, which fails both level checks.
    for (const Case &c : cases) {
        const PresetChoice choice = choosePreset(c.facts);
        // The expected log line is streamed as the failure message, so a wrong preset shows which
        // case failed.
        EXPECT_EQ(choice.preset, c.preset) << c.line;
        EXPECT_EQ(choice.logLine, c.line);
    }
}

TEST(GpuPreset, SoftwareRendererIsLowEndWhateverItClaims)
{
    // At 24105 MiB and B100 this adapter would be high-end, but the software check comes before
    // the tier checks.
    GpuFacts facts = adapter(24105, 0xb100);
    facts.softwareRenderer = true;
    EXPECT_EQ(choosePreset(facts).preset, "speed");
    EXPECT_EQ(choosePreset(facts).logLine,
              "[HX2] GPU auto-detect: LOW-END (VRAM=24105 MB, FL=B100) -> Speed preset");

    // With adapterKnown false as well, the result is still speed, because the software check comes
    // before the unknown-adapter check.
    facts.adapterKnown = false;
    EXPECT_EQ(choosePreset(facts).preset, "speed");
}

TEST(GpuPreset, FailuresAndUnknownAdapters)
{
    GpuFacts noContext;
    // failedStep is checked first, and its text is put into the log line.
    noContext.failedStep = "glXCreateContext";
    EXPECT_EQ(choosePreset(noContext).preset, "speed");
    EXPECT_EQ(choosePreset(noContext).logLine,
              "[HX2] GPU auto-detect: glXCreateContext FAILED -> Speed preset");

    // Left at its defaults apart from the level, this adapter is treated as unknown. The expected
    // result is balanced with nothing logged.
    GpuFacts unknown; // context made, memory not reported
    unknown.featureLevel = 0xb100;
    EXPECT_EQ(choosePreset(unknown).preset, "balanced");
    EXPECT_EQ(choosePreset(unknown).logLine, "");
}
