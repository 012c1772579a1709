#pragma once

// The H.264 encoder component's properties: see h264properties.cpp for the
// table with types, defaults and limits, and avencoderoptions.h for how
// they reach the encoder library.

#include "videoencodercodec.h"
