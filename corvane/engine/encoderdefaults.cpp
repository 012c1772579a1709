/*
 * Picks the default stream and audio encoders from whatever a caller-supplied predicate reports as
 * registered. It also writes the fixed values of a named quality preset into a profile and
 * translates old NVENC preset names into the p-numbered scheme. The predicate keeps the choice
 * logic independent of a running engine. migrateNvencPreset combines the lookup in nvencPreset2
 * with the profile's stored stream encoder.
 */
#include "encoderdefaults.h"

#include <util/config-file.h>

#include <cstring>
#include <strings.h>

namespace encoderdefaults {

std::string chooseStreamEncoder(bool pre23Defaults,
                                const EncoderAvailable &available)
{
    // Old profiles get x264 without consulting the predicate. Otherwise the order of the checks is
    // the priority, e.g. with both qsv and amf encoders registered the result is "qsv".
    if (pre23Defaults)
        return "x264";
    if (available("ffmpeg_nvenc"))
        return "nvenc";
    if (available("obs_qsv11"))
        return "qsv";
    if (available("h264_texture_amf") || available("h264_amf"))
        return "amd";
    return "x264";
}

// Same first-match order; ffmpeg_aac is returned without checking that it is registered.
const char *chooseAudioEncoder(const EncoderAvailable &available)
{
    if (available("CoreAudio_AAC"))
        return "CoreAudio_AAC";
    if (available("libfdk_aac"))
        return "libfdk_aac";
    return "ffmpeg_aac";
}

namespace {

// One row holds every value a preset sets; all six are written together.
struct QualityPreset {
    const char *name;
    unsigned videoBitrate;
    unsigned audioBitrate;
    const char *colorFormat;
    const char *scaleType;
    const char *x264Preset;
    const char *nvencPreset;
};

const QualityPreset qualityPresets[] = {
    {"speed", 4500, 128, "NV12", "bicubic", "faster", "p5"},
    {"balanced", 8000, 128, "NV12", "bicubic", "fast", "p6"},
    {"quality", 12500, 128, "NV12", "lanczos", "fast", "p6"},
};

} // namespace

bool applyQualityPreset(config_t *basic, const std::string &preset)
{
    for (const QualityPreset &p : qualityPresets) {
        // Exact, case-sensitive name match: "Quality" or "" finds no row, so nothing is written.
        if (preset != p.name)
            continue;
        config_set_uint(basic, "SimpleOutput", "VBitrate", p.videoBitrate);
        config_set_uint(basic, "SimpleOutput", "ABitrate", p.audioBitrate);
        config_set_string(basic, "Video", "ColorFormat", p.colorFormat);
        config_set_string(basic, "Video", "ScaleType", p.scaleType);
        config_set_string(basic, "SimpleOutput", "Preset", p.x264Preset);
        config_set_string(basic, "SimpleOutput", "NVENCPreset2",
                          p.nvencPreset);
        return true;
    }
    return false;
}

std::string nvencPreset2(const char *oldPreset, bool hevc)
{
    if (!oldPreset)
        return {};
    // Names already in the new scheme pass through unchanged with their case, so "P3" stays "P3";
    // the number after the letter is not checked.
    if (oldPreset[0] == 'p' || oldPreset[0] == 'P')
        return oldPreset;

    static const struct {
        const char *old;
        const char *h264;
        const char *hevc;
    } table[] = {
        {"mq", "p5", "p6"},   {"hq", "p5", "p6"},   {"default", "p3", "p5"},
        {"hp", "p1", "p1"},   {"ll", "p3", "p3"},   {"llhq", "p4", "p4"},
        {"llhp", "p2", "p2"},
    };
    for (const auto &entry : table) {
        // Case-sensitive lookup, so "HQ" misses and yields "". Example: "default" gives p3 for
        // H.264 and p5 for HEVC.
        if (strcmp(oldPreset, entry.old) == 0)
            return hevc ? entry.hevc : entry.h264;
    }
    return {};
}

bool migrateNvencPreset(config_t *basic)
{
    // Runs only when the new key has no user value and the old one has; a default value for either
    // does not count.
    if (config_has_user_value(basic, "SimpleOutput", "NVENCPreset2") ||
        !config_has_user_value(basic, "SimpleOutput", "NVENCPreset"))
        return false;

    const char *encoder =
        config_get_string(basic, "SimpleOutput", "StreamEncoder");
    // Case-insensitive, so "NVENC_HEVC" selects the HEVC column; a missing encoder selects H.264.
    const bool hevc = encoder && strcasecmp(encoder, "nvenc_hevc") == 0;
    const std::string preset = nvencPreset2(
        config_get_string(basic, "SimpleOutput", "NVENCPreset"), hevc);
    // An unknown old name stores an empty string and still counts as having run.
    config_set_string(basic, "SimpleOutput", "NVENCPreset2", preset.c_str());
    return true;
}

} // namespace encoderdefaults
