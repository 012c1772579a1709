#include "binding/h264settingsview.h"

#include "binding/labeltext.h"
#include "binding/presets.h"
#include "binding/settingskeys.h"
#include "binding/settingsmigration.h"
#include "binding/viewfields.h"
#include "binding/viewlevels.h"

namespace Plugin {
namespace Interface {

namespace {

void AddPreset(obs_properties_t *props)
{
    obs_property_t *list = obs_properties_add_list(props, Keys::Preset, LabelText(Keys::Preset),
                                                   OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    AddLiteralItem(list, "", -1);
    AddTextItem(list, "Preset.ResetToDefaults", 0);
    AddTextItem(list, "Preset.Recording", 1);
    AddTextItem(list, "Preset.HighQuality", 2);
    AddTextItem(list, "Preset.Indistinguishable", 3);
    AddTextItem(list, "Preset.Lossless", 4);
    AddTextItem(list, "Preset.Twitch", 5);
    AddTextItem(list, "Preset.YouTube", 6);
}

void AddProfile(obs_properties_t *props)
{
    obs_property_t *list = AddIntList(props, Keys::Profile);
    AddLiteralItem(list, "Constrained Baseline", 256);
    AddLiteralItem(list, "Baseline", 66);
    AddLiteralItem(list, "Main", 77);
    AddLiteralItem(list, "Constrained High", 257);
    AddLiteralItem(list, "High", 100);
}

void AddBFrames(obs_properties_t *props)
{
    AddIntSlider(props, Keys::BFramePattern, 0, 3);
    AddSwitch(props, Keys::BFrameReference);
    AddIntSlider(props, Keys::BFrameReferenceDeltaQP, -10, 10);
    AddIntSlider(props, Keys::BFrameDeltaQP, -10, 10);
}

void ApplyBFrameVisibility(obs_properties_t *props, obs_data_t *settings, ViewLevel view)
{
    obs_property_t *pattern = obs_properties_get(props, Keys::BFramePattern);
    const bool supported = obs_property_int_max(pattern) > 0;

    const bool patternShown = view > ViewLevel::Basic && supported;
    ShowSetting(props, settings, Keys::BFramePattern, patternShown);
    const bool withBFrames = patternShown && obs_data_get_int(settings, Keys::BFramePattern) != 0;
    ShowSetting(props, settings, Keys::BFrameReference, withBFrames);
    ShowSetting(props, settings, Keys::BFrameDeltaQP, withBFrames);
    ShowSetting(props, settings, Keys::BFrameReferenceDeltaQP,
                withBFrames && obs_data_get_int(settings, Keys::BFrameReference) != 0);

    const bool cqp = obs_data_get_int(settings, Keys::RateControlMethod) == MethodCQP;
    ShowSetting(props, settings, Keys::QPBFrame,
                cqp && supported && obs_data_get_int(settings, Keys::BFramePattern) != 0);
    ShowSetting(props, settings, Keys::PeriodBFrame, supported && view == ViewLevel::Master);
    ShowSetting(props, settings, Keys::IntervalBFrame, supported && view == ViewLevel::Master);
}

} // namespace

obs_properties_t *H264SettingsView::Build(void *encoderInstance)
{
    obs_properties_t *props = CreateViewProperties(encoderInstance);
    AddPreset(props);
    AddQualityPreset(props);
    AddProfile(props);
    AddProfileLevel(props, {10, 11, 12, 13, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 52});
    AddCodingType(props, true);
    AddIntSlider(props, Keys::MaximumReferenceFrames, 1, 16);
    AddRateControl(props);
    AddIntSlider(props, Keys::QPMinimum, 0, 51);
    AddIntSlider(props, Keys::QPMaximum, 0, 51);
    AddIntSlider(props, Keys::QPIFrame, 0, 51);
    AddIntSlider(props, Keys::QPPFrame, 0, 51);
    AddIntSlider(props, Keys::QPBFrame, 0, 51);
    AddSkippingToVBV(props);
    AddIntervalsAndPeriods(props, Keys::PeriodIDRH264, true);
    AddBFrames(props);
    AddFilterToDebug(props, AMD::Codec::AVC);

    SetModifiedCallback(props,
                        {Keys::Preset, Keys::RateControlMethod, Keys::VBVBuffer,
                         Keys::BFramePattern, Keys::BFrameReference, Keys::VideoAPI,
                         Keys::VideoAdapter, Keys::View},
                        &H264SettingsView::Modified);
    return props;
}

bool H264SettingsView::Modified(obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    MigrateH264Settings(settings);
    UpdateDeviceAndCapabilities(props, settings, AMD::Codec::AVC);
    ApplyH264Preset(props, settings);

    const ViewLevel view = CurrentView(settings);
    TrackChange(settings, Keys::View, Keys::LastView);
    ApplyViewLevels(props, settings, H264ViewLevels(), view);

    if ((obs_data_get_int(settings, Keys::BFramePattern) != 0) !=
        (obs_data_get_int(settings, Keys::LastBFramePattern) > 0))
        obs_data_set_int(settings, Keys::LastBFramePattern,
                         obs_data_get_int(settings, Keys::BFramePattern));
    TrackChange(settings, Keys::BFrameReference, Keys::LastBFrameReference);
    TrackChange(settings, Keys::RateControlMethod, Keys::LastRateControlMethod);
    TrackChange(settings, Keys::VBVBuffer, Keys::LastVBVBuffer);
    ApplyBFrameVisibility(props, settings, view);
    ApplyRateControlVisibility(props, settings, view, {Keys::QPMinimum, Keys::QPMaximum});

    DisableWhileEncoding(props, {Keys::QualityPreset, Keys::Profile, Keys::ProfileLevel,
                                 Keys::CodingType, Keys::MaximumReferenceFrames,
                                 Keys::BFramePattern, Keys::BFrameReference, Keys::VideoAPI,
                                 Keys::VideoAdapter, Keys::OpenCLTransfer,
                                 Keys::OpenCLConversion, Keys::MultiThreading, Keys::QueueSize,
                                 Keys::Debug});
    return true;
}

} // namespace Interface
} // namespace Plugin
