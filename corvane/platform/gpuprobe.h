#pragma once

#include "gpufacts.h"

namespace gpuprobe {

// Creates a throw-away graphics context on the default adapter, reads what
// the driver reports about it and releases everything again.
GpuFacts probeDefaultAdapter();

} // namespace gpuprobe
