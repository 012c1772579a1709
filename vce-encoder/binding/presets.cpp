#include "binding/presets.h"

#include "binding/settingskeys.h"

#include <cstring>

namespace Plugin {
namespace Interface {

namespace {

void Disable(obs_properties_t *props, const char *key)
{
    if (obs_property_t *property = obs_properties_get(props, key))
        obs_property_set_enabled(property, false);
}

// Sets the value and disables its field.
void Fix(obs_properties_t *props, obs_data_t *settings, const char *key, int64_t value)
{
    obs_data_set_int(settings, key, value);
    Disable(props, key);
}

// Back to the default, field disabled.
void ResetAndDisable(obs_properties_t *props, obs_data_t *settings, const char *key)
{
    obs_data_unset_user_value(settings, key);
    Disable(props, key);
}

void RaiseBitrate(obs_data_t *settings, int64_t minimum)
{
    if (obs_data_get_int(settings, Keys::Bitrate) < minimum)
        obs_data_set_int(settings, Keys::Bitrate, minimum);
}

void RaiseKeyframeInterval(obs_data_t *settings, double minimum)
{
    if (obs_data_get_double(settings, Keys::IntervalKeyframe) < minimum)
        obs_data_set_double(settings, Keys::IntervalKeyframe, minimum);
}

void SetAllEnabled(obs_properties_t *props)
{
    for (obs_property_t *property = obs_properties_first(props); property;
         obs_property_next(&property))
        obs_property_set_enabled(property, true);
}

void ResetToDefaults(obs_properties_t *props, obs_data_t *settings)
{
    for (obs_property_t *property = obs_properties_first(props); property;
         obs_property_next(&property)) {
        const char *key = obs_property_name(property);
        obs_property_set_enabled(property, true);
        if (std::strcmp(key, Keys::VideoAPI) == 0 || std::strcmp(key, Keys::VideoAdapter) == 0)
            continue;
        obs_data_unset_user_value(settings, key);
    }
    // A one-off action: left selected it would undo every later edit.
    obs_data_set_int(settings, Keys::Preset, static_cast<int64_t>(H264Preset::None));
}

// Main profile at the automatic level with the method given; all fixed.
void FixProfileAndMethod(obs_properties_t *props, obs_data_t *settings, int64_t profile,
                         int64_t method)
{
    Fix(props, settings, Keys::Profile, profile);
    Fix(props, settings, Keys::ProfileLevel, 0);
    Fix(props, settings, Keys::RateControlMethod, method);
}

void FixQP(obs_properties_t *props, obs_data_t *settings, int64_t qp, bool withBFrames)
{
    Fix(props, settings, Keys::QPIFrame, qp);
    Fix(props, settings, Keys::QPPFrame, qp);
    if (withBFrames)
        Fix(props, settings, Keys::QPBFrame, qp);
}

constexpr int64_t ProfileMain = 77;
constexpr int64_t ProfileHigh = 100;
constexpr int64_t MethodCQP = 0;
constexpr int64_t MethodVBRLatency = 1;
constexpr int64_t MethodCBR = 3;
constexpr int64_t FullMotionEstimation = 3;

} // namespace

void ApplyH264Preset(obs_properties_t *props, obs_data_t *settings)
{
    const auto preset = static_cast<H264Preset>(obs_data_get_int(settings, Keys::Preset));
    if (preset == H264Preset::ResetToDefaults) {
        ResetToDefaults(props, settings);
        return;
    }
    SetAllEnabled(props);

    switch (preset) {
    case H264Preset::Recording:
        FixProfileAndMethod(props, settings, ProfileHigh, MethodVBRLatency);
        RaiseBitrate(settings, 10000);
        ResetAndDisable(props, settings, Keys::QPMinimum);
        ResetAndDisable(props, settings, Keys::QPMaximum);
        Fix(props, settings, Keys::FillerData, 0);
        RaiseKeyframeInterval(settings, 2.0);
        Fix(props, settings, Keys::MotionEstimation, FullMotionEstimation);
        break;
    case H264Preset::HighQuality:
    case H264Preset::Indistinguishable:
        FixProfileAndMethod(props, settings, ProfileHigh, MethodCQP);
        FixQP(props, settings, preset == H264Preset::HighQuality ? 18 : 15, true);
        RaiseKeyframeInterval(settings, 2.0);
        Fix(props, settings, Keys::MotionEstimation, FullMotionEstimation);
        break;
    case H264Preset::Lossless:
        FixProfileAndMethod(props, settings, ProfileHigh, MethodCQP);
        FixQP(props, settings, 0, false);
        RaiseKeyframeInterval(settings, 2.0);
        Fix(props, settings, Keys::BFramePattern, 0);
        Fix(props, settings, Keys::MotionEstimation, FullMotionEstimation);
        break;
    case H264Preset::Twitch:
    case H264Preset::YouTube:
        FixProfileAndMethod(props, settings, ProfileMain, MethodCBR);
        RaiseBitrate(settings, 500);
        ResetAndDisable(props, settings, Keys::QPMinimum);
        ResetAndDisable(props, settings, Keys::QPMaximum);
        Fix(props, settings, Keys::FillerData, 1);
        obs_data_set_double(settings, Keys::IntervalKeyframe, 2.0);
        Disable(props, Keys::IntervalKeyframe);
        Fix(props, settings, Keys::MotionEstimation, FullMotionEstimation);
        break;
    default:
        break;
    }
}

} // namespace Interface
} // namespace Plugin
