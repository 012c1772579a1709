#pragma once

// The picture type forced on each frame from the forced periods (0 = off)
// and frame skipping. A frame that is skipped hands its type on to the next
// frame that is not; the strongest type waiting wins (IDR over I over P
// over B), so a due IDR or I-picture is never lost to a skipped frame.
//
// Keyframes follow the frame numbers (the timestamps), not the count of
// frames that arrived: an IDR picture is due on the first frame whose
// number reaches the next multiple of the IDR period, so frames libobs
// dropped under load do not push the keyframes later (with period 60 and
// frames missing: 0, 60, 121, 180 ..., never 0, 60, 154). The first frame,
// and a frame whose number went back, start again with an IDR picture. The
// next keyframe is counted from the last one with the period in force, so a
// period shortened while encoding applies at once.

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
    bool KeyframeDue(uint64_t frameIndex, uint64_t idrPeriod);

    PictureType deferred = PictureType::Automatic;
    bool anyFrame = false;
    uint64_t lastFrame = 0;
    bool anyKeyframe = false;
    uint64_t lastKeyframe = 0;
};

} // namespace AMD
} // namespace Plugin
