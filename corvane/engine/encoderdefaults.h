#pragma once

// The profile's encoder choice, quality preset and the NVENC preset
// migration.

#include <functional>
#include <string>

struct config_data;
typedef struct config_data config_t;

namespace encoderdefaults {

// Whether an encoder id is registered with the engine.
using EncoderAvailable = std::function<bool(const char *id)>;

// "x264" for old profiles; otherwise the first hardware family that has an
// encoder registered ("nvenc", "qsv", "amd"), else "x264".
std::string chooseStreamEncoder(bool pre23Defaults,
                                const EncoderAvailable &available);

// "CoreAudio_AAC", else "libfdk_aac", else "ffmpeg_aac".
const char *chooseAudioEncoder(const EncoderAvailable &available);

// Writes the preset's bitrates, colour format, scaling and encoder presets
// as user values. Returns false (and writes nothing) for an unknown name.
bool applyQualityPreset(config_t *basic, const std::string &preset);

// The "p1".."p7" preset for an old NVENC preset name; "" when unknown.
std::string nvencPreset2(const char *oldPreset, bool hevc);

// Fills SimpleOutput/NVENCPreset2 from the old SimpleOutput/NVENCPreset
// when only the old one is stored. Returns whether it ran.
bool migrateNvencPreset(config_t *basic);

} // namespace encoderdefaults
