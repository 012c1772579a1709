#pragma once

// The picture type forced on each frame from the forced periods (0 = off)
// and frame skipping. A frame that is skipped hands its type on to the next
// frame that is not; the strongest type waiting wins (IDR over I over P
// over B), so a due IDR or I-picture is never lost to a skipped frame.

#include "encoders/parametertypes.h"

#include <cstdint>

namespace Plugin {
namespace AMD {

struct PictureTypePeriods {
    uint64_t idr = 0; // frames; H.265: GOPs per IDR x the GOP size
    uint64_t i = 0;
    uint64_t p = 0;
    uint64_t b = 0;
    uint64_t skip = 0;
    bool skipKeepsNth = false; // keep every Nth frame instead of skipping it
};

class PictureTypeDecision {
public:
    PictureType Decide(uint64_t frameIndex, const PictureTypePeriods &periods);
    PictureType Deferred() const { return deferred; }

private:
    PictureType deferred = PictureType::Automatic;
};

} // namespace AMD
} // namespace Plugin
