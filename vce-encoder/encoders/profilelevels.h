#pragma once

// The level a picture size and rate need, from the limits of each codec's
// standard (luma samples per frame and per second), and the level the
// hardware can take for a wanted one.

#include "encoders/encodertypes.h"
#include "encoders/parametertypes.h"

#include <vector>

namespace Plugin {
namespace AMD {

// The lowest level of the codec's table whose limits hold the size at the
// rate; the highest level of the table when none does.
ProfileLevel AutomaticProfileLevel(Codec codec, Size resolution, Rate frameRate);

// The wanted level when the hardware lists it, else the first listed one
// above it; the wanted level when the list has nothing at or above it.
ProfileLevel ListedProfileLevel(ProfileLevel wanted, const std::vector<ProfileLevel> &listed);

} // namespace AMD
} // namespace Plugin
