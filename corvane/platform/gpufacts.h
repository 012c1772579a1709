#pragma once

// What the graphics adapter offers, as the probe learned it.

#include <cstdint>
#include <string>

// What a throw-away graphics context learned about the default adapter.
struct GpuFacts {
    // Empty when a context could be made; otherwise the step that failed
    // (for example "glXCreateContextAttribsARB").
    std::string failedStep;
    // False when the adapter's memory could not be learned.
    bool adapterKnown = false;
    uint64_t dedicatedVideoMemory = 0; // bytes
    // Capability level in the 0xMmNN form: 0xb100 for OpenGL 4.5 and later,
    // 0xb000 for 3.3 and later, lower values below that.
    uint32_t featureLevel = 0;
    // A software rasteriser (llvmpipe, softpipe, swrast).
    bool softwareRenderer = false;
    std::string renderer;
};

// The capability level an OpenGL version stands for.
uint32_t featureLevelForOpenGL(int major, int minor);
