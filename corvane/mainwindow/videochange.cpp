/*
 * Reads from the profile's Video section the values that, once changed, need a video reset, and
 * compares two such snapshots field by field.
 */
#include "videochange.h"

#include <util/config-file.h>

VideoValues VideoValues::of(config_t *basic)
{
    VideoValues v;
    v.baseCX = config_get_uint(basic, "Video", "BaseCX");
    v.baseCY = config_get_uint(basic, "Video", "BaseCY");
    v.outputCX = config_get_uint(basic, "Video", "OutputCX");
    v.outputCY = config_get_uint(basic, "Video", "OutputCY");
    v.fpsInt = config_get_uint(basic, "Video", "FPSInt");
    v.qualityPreset = QString::fromUtf8(config_get_string(basic, "Video", "QualityPreset"));
    return v;
}

bool VideoValues::operator==(const VideoValues &o) const
{
    // Every field counts, so a single difference makes the snapshots unequal. For example, FPSInt
    // going from 30 to 60 with all else the same.
    return baseCX == o.baseCX && baseCY == o.baseCY && outputCX == o.outputCX &&
           outputCY == o.outputCY && fpsInt == o.fpsInt && qualityPreset == o.qualityPreset;
}
