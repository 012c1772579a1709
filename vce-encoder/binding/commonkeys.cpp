/*
 * Turns libobs's common setting names into the encoder's enumerations and uses them up once. Each
 * name table is a small static array that Lookup scans in order. Each Take function reads its
 * common key and, for a known value, sets the encoder. It then writes the module's own key (always
 * for preset and rate control, only on a match for profile) and erases the common key in every
 * case.
 */
#include "binding/commonkeys.h"

#include "binding/settingskeys.h"
#include "binding/sharedparameters.h"

#include <utility>

namespace Plugin {
namespace Interface {

namespace {

// Exact, case-sensitive comparison of each entry in table order, and the first match wins; an
// empty or unknown name gives std::nullopt.
template<typename Value, size_t Count>
std::optional<Value> Lookup(const std::pair<const char *, Value> (&table)[Count],
                            const std::string &name)
{
    for (const auto &entry : table)
        if (name == entry.first)
            return entry.second;
    return std::nullopt;
}

} // namespace

std::optional<AMD::Profile> ProfileFromCommonName(const std::string &name, AMD::Codec codec)
{
    using AMD::Profile;
    // H.265 accepts only "main"; for example "high" with HEVC gives nullopt, so the profile stays
    // unchanged.
    if (codec == AMD::Codec::HEVC)
        return name == "main" ? std::optional<Profile>(Profile::Main) : std::nullopt;
    static const std::pair<const char *, Profile> names[] = {
        {"constrained_baseline", Profile::ConstrainedBaseline},
        {"baseline", Profile::Baseline},
        {"main", Profile::Main},
        {"constrained_high", Profile::ConstrainedHigh},
        {"high", Profile::High},
    };
    return Lookup(names, name);
}

std::optional<AMD::QualityPreset> QualityPresetFromCommonName(const std::string &name)
{
    using AMD::QualityPreset;
    static const std::pair<const char *, QualityPreset> names[] = {
        {"speed", QualityPreset::Speed},
        {"balanced", QualityPreset::Balanced},
        {"quality", QualityPreset::Quality},
    };
    return Lookup(names, name);
}

std::optional<AMD::RateControlMethod> RateControlFromCommonName(const std::string &name)
{
    using AMD::RateControlMethod;
    static const std::pair<const char *, RateControlMethod> names[] = {
        {"CBR", RateControlMethod::ConstantBitrate},
        {"VBR", RateControlMethod::PeakConstrainedVariableBitrate},
        {"VBR_LAT", RateControlMethod::LatencyConstrainedVariableBitrate},
        {"CQP", RateControlMethod::ConstantQP},
    };
    return Lookup(names, name);
}

void TakeCommonProfile(obs_data_t *settings, AMD::Encoder &encoder)
{
    // An empty string means the key was not given, so the encoder and the module's keys are left
    // alone.
    const std::string name = obs_data_get_string(settings, Keys::CommonProfile);
    if (!name.empty()) {
        // Kept in "Profile" as well: the common key is gone by the next
        // start, and the profile asked for must not be lost with it.
        if (const auto profile = ProfileFromCommonName(name, encoder.GetCodec())) {
            encoder.SetProfile(*profile);
            obs_data_set_int(settings, Keys::Profile, static_cast<long long>(*profile));
        }
    }
    // Erased even when the name was unknown, so a bad value is dropped rather than tried again on
    // the next call.
    obs_data_erase(settings, Keys::CommonProfile);
}

void TakeCommonPreset(obs_data_t *settings, AMD::Encoder &encoder)
{
    const std::string name = obs_data_get_string(settings, Keys::CommonPreset);
    if (!name.empty()) {
        if (const auto preset = QualityPresetFromCommonName(name))
            encoder.SetQualityPreset(*preset);
        // Written even when the name was unknown, so "QualityPreset" always holds the preset the
        // encoder actually has.
        obs_data_set_int(settings, Keys::QualityPreset,
                         static_cast<long long>(encoder.GetQualityPreset()));
    }
    obs_data_erase(settings, Keys::CommonPreset);
}

void TakeCommonRateControl(obs_data_t *settings, AMD::Encoder &encoder)
{
    const std::string name = obs_data_get_string(settings, Keys::CommonRateControl);
    if (!name.empty()) {
        const auto method = RateControlFromCommonName(name);
        // The name must be known and CanTakeRateControlMethod must accept it for this encoder;
        // otherwise the current method stays.
        if (method && CanTakeRateControlMethod(encoder, *method)) {
            encoder.SetRateControlMethod(*method);
            // Only constant bitrate turns filler data on; the other methods leave the filler data
            // setting as it was.
            if (*method == AMD::RateControlMethod::ConstantBitrate)
                encoder.SetFillerDataEnabled(true);
        }
        // Records the encoder's method after the attempt, so a rejected "VBR_LAT" stores the
        // method that was already in effect.
        obs_data_set_int(settings, Keys::RateControlMethod,
                         static_cast<long long>(encoder.GetRateControlMethod()));
    }
    obs_data_erase(settings, Keys::CommonRateControl);
}

} // namespace Interface
} // namespace Plugin
