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

// The codec's settings that the parameter table shows, in its order: each
// labelled by the text of its label (or key) and described by the text of
// that + ".Description".
void AddFields(obs_properties_t *props, AMD::Codec codec);

// Attaches the callback to the codec's fields whose change rebuilds the view.
void SetModifiedCallback(obs_properties_t *props, AMD::Codec codec,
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

// While an encoder runs (the properties' parameter set) the fields the
// parameter table locks for the codec are disabled.
void DisableWhileEncoding(obs_properties_t *props, AMD::Codec codec);

constexpr int64_t MethodCQP = 0;
constexpr int64_t MethodCBR = 3;

} // namespace Interface
} // namespace Plugin
