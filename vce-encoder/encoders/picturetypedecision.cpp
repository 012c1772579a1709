#include "encoders/picturetypedecision.h"

namespace Plugin {
namespace AMD {

namespace {

bool Divides(uint64_t period, uint64_t n)
{
    return period != 0 && n % period == 0;
}

} // namespace

bool PictureTypeDecision::KeyframeDue(uint64_t n, uint64_t idrPeriod)
{
    const bool wentBack = anyFrame && n < lastFrame;
    anyFrame = true;
    lastFrame = n;
    if (idrPeriod == 0)
        return false;
    // Counted from the last keyframe with the period in force now: a period
    // shortened while encoding takes effect at once.
    if (anyKeyframe && !wentBack && n < (lastKeyframe / idrPeriod + 1) * idrPeriod)
        return false;
    anyKeyframe = true;
    lastKeyframe = n;
    return true;
}

PictureType PictureTypeDecision::Decide(uint64_t n, const PictureTypePeriods &periods)
{
    PictureType type = PictureType::Automatic;
    if (Divides(periods.b, n))
        type = PictureType::B;
    if (Divides(periods.p, n))
        type = PictureType::P;
    if (Divides(periods.i, n))
        type = PictureType::I;
    if (KeyframeDue(n, periods.idr))
        type = PictureType::IDR;

    if (periods.skip != 0) {
        const bool skipped = periods.skipKeepsNth ? !Divides(periods.skip, n)
                                                  : Divides(periods.skip, n);
        if (skipped) {
            // The lower the value, the stronger the type (IDR 2 ... B 5).
            if (type != PictureType::Automatic &&
                (deferred == PictureType::Automatic || type < deferred))
                deferred = type;
            return PictureType::Skip;
        }
        if (deferred != PictureType::Automatic) {
            if (type == PictureType::Automatic || deferred < type)
                type = deferred;
            deferred = PictureType::Automatic;
        }
    }
    return type;
}

} // namespace AMD
} // namespace Plugin
