/*
 * Builds the H.265 settings dialog and, on each change of a dependent property, migrates the
 * settings, refreshes the device and capabilities, and applies view levels. It then shows only the
 * rate-control and GOP fields that fit the current choices. Unlike the H.264 view, this dialog has
 * no preset step. Its rate-control visibility covers separate I- and P-frame QP bounds.
 */
#include "binding/h265settingsview.h"

#include "binding/settingskeys.h"
#include "binding/settingsmigration.h"
#include "binding/viewfields.h"
#include "binding/viewlevels.h"

namespace Plugin {
namespace Interface {

namespace {

void ApplyGOPVisibility(obs_properties_t *props, obs_data_t *settings, ViewLevel view)
{
    const bool expert = view >= ViewLevel::Expert;
    // A GOP type of 1 shows the minimum and maximum fields instead of the single size field. Below
    // the Expert view, all three stay hidden.
    const bool variable = obs_data_get_int(settings, Keys::GOPType) == 1;
    ShowSetting(props, settings, Keys::GOPSize, expert && !variable);
    ShowSetting(props, settings, Keys::GOPSizeMinimum, expert && variable);
    ShowSetting(props, settings, Keys::GOPSizeMaximum, expert && variable);
}

} // namespace

obs_properties_t *H265SettingsView::Build(void *encoderInstance)
{
    obs_properties_t *props = CreateViewProperties(encoderInstance);
    AddFields(props, AMD::Codec::HEVC);
    SetModifiedCallback(props, AMD::Codec::HEVC, &H265SettingsView::Modified);
    return props;
}

bool H265SettingsView::Modified(obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    MigrateH265Settings(settings);
    UpdateDeviceAndCapabilities(props, settings, AMD::Codec::HEVC);

    const ViewLevel view = CurrentView(settings);
    TrackChange(settings, Keys::View, Keys::LastView);
    ApplyViewLevels(props, settings, AMD::Codec::HEVC, view);

    TrackChange(settings, Keys::RateControlMethod, Keys::LastRateControlMethod);
    TrackChange(settings, Keys::VBVBuffer, Keys::LastVBVBuffer);
    ApplyRateControlVisibility(props, settings, view,
                               {Keys::QPIFrameMinimum, Keys::QPIFrameMaximum,
                                Keys::QPPFrameMinimum, Keys::QPPFrameMaximum});
    ApplyGOPVisibility(props, settings, view);

    DisableWhileEncoding(props, AMD::Codec::HEVC);
    // Always true, so libobs rebuilds the dialog after every change.
    return true;
}

} // namespace Interface
} // namespace Plugin
