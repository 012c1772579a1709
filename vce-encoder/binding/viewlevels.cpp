#include "binding/viewlevels.h"

namespace Plugin {
namespace Interface {

namespace {

constexpr ViewLevel Basic = ViewLevel::Basic;
constexpr ViewLevel Advanced = ViewLevel::Advanced;
constexpr ViewLevel Expert = ViewLevel::Expert;
constexpr ViewLevel Master = ViewLevel::Master;

} // namespace

const std::vector<ViewLevelEntry> &H264ViewLevels()
{
    using namespace Keys;
    static const std::vector<ViewLevelEntry> table = {
        {Preset, Basic},
        {QualityPreset, Basic},
        {Profile, Advanced},
        {ProfileLevel, Advanced},
        {AspectRatio, Master},
        {CodingType, Expert},
        {MaximumReferenceFrames, Expert},
        {RateControlMethod, Basic},
        {FrameSkipping, Advanced},
        {FrameSkippingPeriod, Master},
        {FrameSkippingBehaviour, Master},
        {EnforceHRD, Expert},
        {HighMotionQualityBoost, Advanced},
        {VBVBuffer, Advanced},
        {VBVBufferInitialFullness, Expert},
        {IntervalKeyframe, Basic},
        {PeriodIDRH264, Master},
        {IntervalIFrame, Master},
        {PeriodIFrame, Master},
        {IntervalPFrame, Master},
        {PeriodPFrame, Master},
        {BFramePattern, Advanced},
        {BFrameDeltaQP, Advanced},
        {BFrameReference, Advanced},
        {BFrameReferenceDeltaQP, Advanced},
        {DeblockingFilter, Expert},
        {MotionEstimation, Expert},
        {VideoAPI, Advanced},
        {VideoAdapter, Advanced},
        {OpenCLTransfer, Advanced},
        {OpenCLConversion, Advanced},
        {MultiThreading, Expert},
        {QueueSize, Expert},
        {View, Basic},
        {Debug, Basic},
    };
    return table;
}

const std::vector<ViewLevelEntry> &H265ViewLevels()
{
    using namespace Keys;
    static const std::vector<ViewLevelEntry> table = {
        {QualityPreset, Basic},
        {Profile, Advanced},
        {ProfileLevel, Advanced},
        {Tier, Advanced},
        {AspectRatio, Master},
        {CodingType, Expert},
        {MaximumReferenceFrames, Expert},
        {RateControlMethod, Basic},
        {FrameSkipping, Advanced},
        {FrameSkippingPeriod, Master},
        {FrameSkippingBehaviour, Master},
        {EnforceHRD, Expert},
        {HighMotionQualityBoost, Advanced},
        {VBVBuffer, Advanced},
        {VBVBufferInitialFullness, Expert},
        {IntervalKeyframe, Basic},
        {PeriodIDRH265, Master},
        {IntervalIFrame, Master},
        {PeriodIFrame, Master},
        {IntervalPFrame, Master},
        {PeriodPFrame, Master},
        {GOPType, Expert},
        {DeblockingFilter, Expert},
        {MotionEstimation, Expert},
        {VideoAPI, Advanced},
        {VideoAdapter, Advanced},
        {OpenCLTransfer, Advanced},
        {OpenCLConversion, Advanced},
        {MultiThreading, Expert},
        {QueueSize, Expert},
        {View, Basic},
        {Debug, Basic},
    };
    return table;
}

void ShowSetting(obs_properties_t *props, obs_data_t *settings, const char *key, bool shown)
{
    obs_property_t *property = obs_properties_get(props, key);
    if (!property)
        return;
    obs_property_set_visible(property, shown);
    if (!shown)
        obs_data_unset_user_value(settings, key);
}

void ApplyViewLevels(obs_properties_t *props, obs_data_t *settings,
                     const std::vector<ViewLevelEntry> &table, ViewLevel view)
{
    for (const ViewLevelEntry &entry : table)
        ShowSetting(props, settings, entry.key, view >= entry.level);
}

ViewLevel CurrentView(obs_data_t *settings)
{
    const int64_t view = obs_data_get_int(settings, Keys::View);
    if (view <= 0)
        return ViewLevel::Basic;
    return view >= 3 ? ViewLevel::Master : static_cast<ViewLevel>(view);
}

} // namespace Interface
} // namespace Plugin
