#include "binding/h265settingsview.h"

#include "binding/settingskeys.h"
#include "binding/settingsmigration.h"
#include "binding/viewfields.h"
#include "binding/viewlevels.h"

namespace Plugin {
namespace Interface {

namespace {

void AddProfileAndTier(obs_properties_t *props)
{
    obs_property_t *profile = AddIntList(props, Keys::Profile);
    AddLiteralItem(profile, "Main", 77);
    AddProfileLevel(props, {10, 20, 21, 30, 31, 40, 41, 50, 51, 52, 60, 61, 62});
    obs_property_t *tier = AddIntList(props, Keys::Tier);
    AddLiteralItem(tier, "Main", 0);
    AddLiteralItem(tier, "High", 1);
}

void AddGOP(obs_properties_t *props)
{
    obs_property_t *type = AddIntList(props, Keys::GOPType);
    AddTextItem(type, "GOP.Type.Fixed", 0);
    AddTextItem(type, "GOP.Type.Variable", 1);
    AddInt(props, Keys::GOPSize, 1, 1000);
    AddInt(props, Keys::GOPSizeMinimum, 1, 1000);
    AddInt(props, Keys::GOPSizeMaximum, 1, 1000);
}

void ApplyGOPVisibility(obs_properties_t *props, obs_data_t *settings, ViewLevel view)
{
    const bool expert = view >= ViewLevel::Expert;
    const bool variable = obs_data_get_int(settings, Keys::GOPType) == 1;
    ShowSetting(props, settings, Keys::GOPSize, expert && !variable);
    ShowSetting(props, settings, Keys::GOPSizeMinimum, expert && variable);
    ShowSetting(props, settings, Keys::GOPSizeMaximum, expert && variable);
}

} // namespace

obs_properties_t *H265SettingsView::Build(void *encoderInstance)
{
    obs_properties_t *props = CreateViewProperties(encoderInstance);
    AddQualityPreset(props);
    AddProfileAndTier(props);
    AddCodingType(props, false);
    AddIntSlider(props, Keys::MaximumReferenceFrames, 1, 16);
    AddRateControl(props);
    AddIntSlider(props, Keys::QPIFrame, 0, 51);
    AddIntSlider(props, Keys::QPPFrame, 0, 51);
    AddIntSlider(props, Keys::QPIFrameMinimum, 0, 51);
    AddIntSlider(props, Keys::QPIFrameMaximum, 0, 51);
    AddIntSlider(props, Keys::QPPFrameMinimum, 0, 51);
    AddIntSlider(props, Keys::QPPFrameMaximum, 0, 51);
    AddSkippingToVBV(props);
    AddIntervalsAndPeriods(props, Keys::PeriodIDRH265, false);
    AddGOP(props);
    AddFilterToDebug(props, AMD::Codec::HEVC);

    SetModifiedCallback(props,
                        {Keys::RateControlMethod, Keys::VBVBuffer, Keys::GOPType, Keys::VideoAPI,
                         Keys::VideoAdapter, Keys::View},
                        &H265SettingsView::Modified);
    return props;
}

bool H265SettingsView::Modified(obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    MigrateH265Settings(settings);
    UpdateDeviceAndCapabilities(props, settings, AMD::Codec::HEVC);

    const ViewLevel view = CurrentView(settings);
    TrackChange(settings, Keys::View, Keys::LastView);
    ApplyViewLevels(props, settings, H265ViewLevels(), view);

    TrackChange(settings, Keys::RateControlMethod, Keys::LastRateControlMethod);
    TrackChange(settings, Keys::VBVBuffer, Keys::LastVBVBuffer);
    ApplyRateControlVisibility(props, settings, view,
                               {Keys::QPIFrameMinimum, Keys::QPIFrameMaximum,
                                Keys::QPPFrameMinimum, Keys::QPPFrameMaximum});
    ApplyGOPVisibility(props, settings, view);

    DisableWhileEncoding(
        props, {Keys::QualityPreset, Keys::Profile, Keys::ProfileLevel, Keys::Tier,
                Keys::CodingType, Keys::MaximumReferenceFrames, Keys::RateControlMethod,
                Keys::VBVBuffer, Keys::VBVBufferStrictness, Keys::VBVBufferSize,
                Keys::VBVBufferInitialFullness, Keys::PrePassMode, Keys::VBAQ,
                Keys::HighMotionQualityBoost, Keys::GOPSize, Keys::GOPSizeMaximum,
                Keys::GOPSizeMinimum, Keys::GOPType, Keys::IntervalKeyframe,
                Keys::PeriodIDRH265, Keys::DeblockingFilter, Keys::MotionEstimation,
                Keys::VideoAPI, Keys::VideoAdapter, Keys::OpenCLTransfer,
                Keys::OpenCLConversion, Keys::MultiThreading, Keys::QueueSize, Keys::Debug});
    return true;
}

} // namespace Interface
} // namespace Plugin
