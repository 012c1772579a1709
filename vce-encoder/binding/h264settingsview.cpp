/*
 * Builds the H.264 settings dialog and keeps the stored settings and visible fields consistent
 * each time a dependent property changes. Build creates the properties, adds the AVC fields and
 * registers Modified as their modified callback. Modified runs in a fixed order: it migrates old
 * settings, refreshes the device and capabilities, and applies the chosen preset. It then applies
 * view levels, B-frame and rate-control visibility, and finally disables the fields that cannot
 * change while an encoder runs.
 */
#include "binding/h264settingsview.h"

#include "binding/presets.h"
#include "binding/settingskeys.h"
#include "binding/settingsmigration.h"
#include "binding/viewfields.h"
#include "binding/viewlevels.h"

namespace Plugin {
namespace Interface {

namespace {

// A pattern field with a maximum of 0 counts as unsupported, and then every B-frame field stays
// hidden. For example, in any view above Basic with pattern 2 and reference 0, the pattern,
// reference and delta QP fields show, while the reference delta QP stays hidden.
void ApplyBFrameVisibility(obs_properties_t *props, obs_data_t *settings, ViewLevel view)
{
    obs_property_t *pattern = obs_properties_get(props, Keys::BFramePattern);
    const bool supported = obs_property_int_max(pattern) > 0;

    const bool patternShown = view > ViewLevel::Basic && supported;
    ShowSetting(props, settings, Keys::BFramePattern, patternShown);
    // Because this requires patternShown, a nonzero stored pattern in the Basic view still hides
    // every dependent field.
    const bool withBFrames = patternShown && obs_data_get_int(settings, Keys::BFramePattern) != 0;
    ShowSetting(props, settings, Keys::BFrameReference, withBFrames);
    ShowSetting(props, settings, Keys::BFrameDeltaQP, withBFrames);
    ShowSetting(props, settings, Keys::BFrameReferenceDeltaQP,
                withBFrames && obs_data_get_int(settings, Keys::BFrameReference) != 0);

    const bool cqp = obs_data_get_int(settings, Keys::RateControlMethod) == MethodCQP;
    // Unlike the fields above, the B-frame QP ignores the view level and depends only on CQP,
    // support and a nonzero pattern.
    ShowSetting(props, settings, Keys::QPBFrame,
                cqp && supported && obs_data_get_int(settings, Keys::BFramePattern) != 0);
    // The period and interval fields appear only in the Master view.
    ShowSetting(props, settings, Keys::PeriodBFrame, supported && view == ViewLevel::Master);
    ShowSetting(props, settings, Keys::IntervalBFrame, supported && view == ViewLevel::Master);
}

} // namespace

obs_properties_t *H264SettingsView::Build(void *encoderInstance)
{
    obs_properties_t *props = CreateViewProperties(encoderInstance);
    AddFields(props, AMD::Codec::AVC);
    SetModifiedCallback(props, AMD::Codec::AVC, &H264SettingsView::Modified);
    return props;
}

bool H264SettingsView::Modified(obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    MigrateH264Settings(settings);
    UpdateDeviceAndCapabilities(props, settings, AMD::Codec::AVC);
    ApplyH264Preset(props, settings);

    const ViewLevel view = CurrentView(settings);
    TrackChange(settings, Keys::View, Keys::LastView);
    ApplyViewLevels(props, settings, AMD::Codec::AVC, view);

    // The last pattern is rewritten only when the pattern crosses between zero and nonzero. A
    // change from 2 to 3 keeps the old value, while a change from 2 to 0 stores 0.
    if ((obs_data_get_int(settings, Keys::BFramePattern) != 0) !=
        (obs_data_get_int(settings, Keys::LastBFramePattern) > 0))
        obs_data_set_int(settings, Keys::LastBFramePattern,
                         obs_data_get_int(settings, Keys::BFramePattern));
    TrackChange(settings, Keys::BFrameReference, Keys::LastBFrameReference);
    TrackChange(settings, Keys::RateControlMethod, Keys::LastRateControlMethod);
    TrackChange(settings, Keys::VBVBuffer, Keys::LastVBVBuffer);
    ApplyBFrameVisibility(props, settings, view);
    ApplyRateControlVisibility(props, settings, view, {Keys::QPMinimum, Keys::QPMaximum});

    DisableWhileEncoding(props, AMD::Codec::AVC);
    // Always true, so libobs rebuilds the dialog after every change.
    return true;
}

} // namespace Interface
} // namespace Plugin
