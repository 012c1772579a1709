#include "binding/settingskeys.h"

#include <obs-data.h>

#include <cstring>

namespace Plugin {
namespace Interface {

namespace {

using Kind = SettingDefault::Kind;

SettingDefault Integer(const char *key, int64_t value)
{
    return {key, Kind::Integer, value};
}

SettingDefault Float(const char *key, double value)
{
    return {key, Kind::Float, 0, value};
}

SettingDefault Boolean(const char *key, bool value)
{
    return {key, Kind::Boolean, 0, 0.0, value};
}

SettingDefault String(const char *key, const char *value)
{
    return {key, Kind::String, 0, 0.0, false, value};
}

// The device and debugging settings, the bookkeeping keys both views keep
// and libobs's common keys: the same for both codecs.
void AppendSharedDefaults(std::vector<SettingDefault> &defaults)
{
    using namespace Keys;
    defaults.insert(defaults.end(), {
        String(VideoAPI, ""),
        Integer(VideoAdapter, 0),
        Integer(OpenCLTransfer, 0),
        Integer(OpenCLConversion, 0),
        Integer(MultiThreading, 0),
        Integer(QueueSize, 8),
        Integer(View, 0),
        Boolean(Debug, false),

        Integer(LastRateControlMethod, -1),
        Integer(LastVBVBuffer, -1),
        String(LastVideoAPI, ""),
        Integer(LastVideoAdapter, 0),
        Integer(LastView, -1),
        Integer(Version, 1),

        Integer(CommonKeyframeInterval, 0),
        String(CommonRateControl, ""),
        String(CommonProfile, ""),
        String(CommonPreset, ""),
    });
}

std::vector<SettingDefault> BuildH264Defaults()
{
    using namespace Keys;
    std::vector<SettingDefault> defaults = {
        Integer(Preset, -1),
        Integer(QualityPreset, 1),
        Integer(Profile, 100),
        Integer(ProfileLevel, 0),
        Integer(CodingType, 0),
        Integer(MaximumReferenceFrames, 4),
        Integer(RateControlMethod, 3),
        Integer(PrePassMode, 0),
        Integer(Bitrate, 3500),
        Integer(BitratePeak, 9000),
        Integer(QPMinimum, 18),
        Integer(QPMaximum, 51),
        Integer(QPIFrame, 22),
        Integer(QPPFrame, 22),
        Integer(QPBFrame, 22),
        Integer(FillerData, 1),
        Integer(FrameSkipping, 0),
        Integer(FrameSkippingPeriod, 0),
        Integer(FrameSkippingBehaviour, 0),
        Integer(VBAQ, 0),
        Integer(EnforceHRD, 1),
        Integer(HighMotionQualityBoost, -1),
        Integer(VBVBuffer, 0),
        Float(VBVBufferStrictness, 50.0),
        Integer(VBVBufferSize, 3500),
        Float(VBVBufferInitialFullness, 100.0),
        Float(IntervalKeyframe, 2.0),
        Integer(PeriodIDRH264, 0),
        Float(IntervalIFrame, 0.0),
        Float(IntervalPFrame, 0.0),
        Float(IntervalBFrame, 0.0),
        Integer(PeriodIFrame, 0),
        Integer(PeriodPFrame, 0),
        Integer(PeriodBFrame, 0),
        Integer(BFramePattern, 0),
        Integer(BFrameDeltaQP, 4),
        Integer(BFrameReference, 0),
        Integer(BFrameReferenceDeltaQP, 2),
        Integer(DeblockingFilter, 1),
        Integer(MotionEstimation, 3),
        Integer(LastBFramePattern, -1),
        Integer(LastBFrameReference, -1),
    };
    AppendSharedDefaults(defaults);
    return defaults;
}

std::vector<SettingDefault> BuildH265Defaults()
{
    using namespace Keys;
    std::vector<SettingDefault> defaults = {
        Integer(QualityPreset, 1),
        Integer(Profile, 77),
        Integer(ProfileLevel, 0),
        Integer(Tier, 0),
        Integer(CodingType, 0),
        Integer(MaximumReferenceFrames, 1),
        Integer(RateControlMethod, 3),
        Integer(PrePassMode, 0),
        Integer(Bitrate, 3500),
        Integer(BitratePeak, 9000),
        Integer(QPIFrameMinimum, 18),
        Integer(QPIFrameMaximum, 51),
        Integer(QPPFrameMinimum, 18),
        Integer(QPPFrameMaximum, 51),
        Integer(QPIFrame, 22),
        Integer(QPPFrame, 22),
        Integer(FillerData, 1),
        Integer(FrameSkipping, 0),
        Integer(FrameSkippingPeriod, 0),
        Integer(FrameSkippingBehaviour, 0),
        Integer(VBAQ, 0),
        Integer(EnforceHRD, 1),
        Integer(HighMotionQualityBoost, -1),
        Integer(VBVBuffer, 0),
        Float(VBVBufferStrictness, 50.0),
        Integer(VBVBufferSize, 3500),
        Float(VBVBufferInitialFullness, 100.0),
        Float(IntervalKeyframe, 2.0),
        Integer(PeriodIDRH265, 0),
        Float(IntervalIFrame, 0.0),
        Float(IntervalPFrame, 0.0),
        Integer(PeriodIFrame, 0),
        Integer(PeriodPFrame, 0),
        Integer(GOPType, 0),
        Integer(GOPSize, 60),
        Integer(GOPSizeMinimum, 1),
        Integer(GOPSizeMaximum, 16),
        Integer(DeblockingFilter, 0),
        Integer(MotionEstimation, 3),
    };
    AppendSharedDefaults(defaults);
    return defaults;
}

} // namespace

const std::vector<SettingDefault> &SettingDefaults(AMD::Codec codec)
{
    static const std::vector<SettingDefault> h264 = BuildH264Defaults();
    static const std::vector<SettingDefault> h265 = BuildH265Defaults();
    return codec == AMD::Codec::HEVC ? h265 : h264;
}

const SettingDefault *FindSettingDefault(AMD::Codec codec, const char *key)
{
    for (const SettingDefault &entry : SettingDefaults(codec))
        if (std::strcmp(entry.key, key) == 0)
            return &entry;
    return nullptr;
}

void ApplySettingDefaults(AMD::Codec codec, obs_data_t *settings)
{
    for (const SettingDefault &entry : SettingDefaults(codec)) {
        switch (entry.kind) {
        case Kind::Integer:
            obs_data_set_default_int(settings, entry.key, entry.integer);
            break;
        case Kind::Float:
            obs_data_set_default_double(settings, entry.key, entry.floating);
            break;
        case Kind::Boolean:
            obs_data_set_default_bool(settings, entry.key, entry.boolean);
            break;
        case Kind::String:
            obs_data_set_default_string(settings, entry.key, entry.string);
            break;
        }
    }
}

} // namespace Interface
} // namespace Plugin
