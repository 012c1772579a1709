#pragma once

// The H.265 encoder component's properties: see h265properties.cpp for the
// table with types, defaults and limits, and avencoderoptions.h for how
// they reach the encoder library.

#include "videoencodercodec.h"
