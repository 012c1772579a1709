#include "binding/viewlevels.h"

#include <string>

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

// The H.264 table without the preset and the B-frame entries, with the
// tier, the GOP type and the H.265 IDR period.
const std::vector<ViewLevelEntry> &H265ViewLevels()
{
    static const std::vector<ViewLevelEntry> table = [] {
        std::vector<ViewLevelEntry> entries;
        for (const ViewLevelEntry &entry : H264ViewLevels()) {
            const std::string key = entry.key;
            if (key == Keys::Preset || key.rfind("BFrame.", 0) == 0)
                continue;
            if (key == Keys::DeblockingFilter)
                entries.push_back({Keys::GOPType, Expert});
            if (key == Keys::PeriodIDRH264)
                entries.push_back({Keys::PeriodIDRH265, Master});
            else
                entries.push_back(entry);
            if (key == Keys::ProfileLevel)
                entries.push_back({Keys::Tier, Advanced});
        }
        return entries;
    }();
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
