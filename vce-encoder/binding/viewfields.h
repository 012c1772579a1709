#pragma once

// The pieces both codecs' settings views are made of: fields labelled from
// the module texts, the API and adapter lists, the capability pass and the
// visibility rules the codecs share.

#include "binding/viewcapabilities.h"
#include "binding/viewlevels.h"
#include "encoders/encodertypes.h"

#include <obs-module.h>

#include <cstdint>
#include <vector>

namespace Plugin {
namespace Interface {

// The properties' parameter: the running encoder (or null) and whether the
// capabilities of the chosen adapter have reached this properties object
// yet (a freshly built one has the wide limits of the settings table).
struct ViewState {
    void *encoderInstance = nullptr;
    bool capabilitiesRead = false;
};

obs_properties_t *CreateViewProperties(void *encoderInstance);
ViewState &GetViewState(obs_properties_t *props);

// Fields, labelled by the text of their key (or of labelKey) and described
// by the text of that key + ".Description".
obs_property_t *AddIntList(obs_properties_t *props, const char *key,
                           const char *labelKey = nullptr);
obs_property_t *AddSwitch(obs_properties_t *props, const char *key); // Disabled 0, Enabled 1
obs_property_t *AddIntSlider(obs_properties_t *props, const char *key, int minimum,
                             int maximum);
obs_property_t *AddInt(obs_properties_t *props, const char *key, int minimum, int maximum,
                       const char *labelKey = nullptr);
obs_property_t *AddFloat(obs_properties_t *props, const char *key, double minimum,
                         double maximum, double step, bool slider);
void AddTextItem(obs_property_t *list, const char *labelKey, int64_t value);
void AddLiteralItem(obs_property_t *list, const char *label, int64_t value);

// Groups both codecs have, in dialog order.
void AddQualityPreset(obs_properties_t *props);
// "Utility.Automatic" then the levels (10 x major + minor).
void AddProfileLevel(obs_properties_t *props, const std::vector<int64_t> &levels);
void AddCodingType(obs_properties_t *props, bool withCALVC);
void AddRateControl(obs_properties_t *props); // "RateControlMethod" to "Bitrate.Peak"
void AddSkippingToVBV(obs_properties_t *props);
void AddIntervalsAndPeriods(obs_properties_t *props, const char *idrPeriodKey, bool withBFrames);
void AddFilterToDebug(obs_properties_t *props, AMD::Codec codec); // "DeblockingFilter" on

// Attaches the callback to the named properties.
void SetModifiedCallback(obs_properties_t *props, const std::vector<const char *> &keys,
                         obs_property_modified_t callback);

// An empty "Video.API" becomes the first API; a new API refills the adapter
// list and selects its first adapter; a new adapter (or properties that
// have not had the capabilities) runs the capability pass.
void UpdateDeviceAndCapabilities(obs_properties_t *props, obs_data_t *settings,
                                 AMD::Codec codec);

// The capability pass itself: enables only the supported list items, sets
// the limits (bitrates and buffer size in kbit/s) and the B-frame maximum,
// and drops stored values the hardware cannot take.
void ApplyViewCapabilities(obs_properties_t *props, obs_data_t *settings,
                           const ViewCapabilities &caps);

// Stores the value in its bookkeeping key; true when it changed.
bool TrackChange(obs_data_t *settings, const char *key, const char *lastKey);

// The visibility rules of rate control, QP limits, VBAQ, filler data and
// the VBV fields. qpLimitKeys: the QP range fields of the codec.
void ApplyRateControlVisibility(obs_properties_t *props, obs_data_t *settings, ViewLevel view,
                                const std::vector<const char *> &qpLimitKeys);

// While an encoder runs (the properties' parameter set) these are disabled.
void DisableWhileEncoding(obs_properties_t *props, const std::vector<const char *> &keys);

constexpr int64_t MethodCQP = 0;
constexpr int64_t MethodCBR = 3;

} // namespace Interface
} // namespace Plugin
