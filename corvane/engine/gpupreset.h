#pragma once

// Picks the quality preset from what the graphics adapter offers.

#include "platform/gpufacts.h"

#include <string>

struct PresetChoice {
    std::string preset;  // "speed", "balanced" or "quality"
    std::string logLine; // empty: nothing is logged
};

PresetChoice choosePreset(const GpuFacts &facts);

