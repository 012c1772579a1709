#pragma once

// The settings dialog of the "amd_amf_h265" encoder type: libobs asks for
// it through get_properties and calls Modified whenever the user changes
// one of the properties that others depend on (rate control, VBV
// mode, GOP type, API, adapter, view level).
//
// The dialog fills its lists from what the hardware can do, shows only the
// settings the chosen view level and the other choices make relevant
// (removing the stored values of hidden ones), disables
// what cannot change while an encoder runs and migrates settings saved by
// older versions of the module.

#include <obs-module.h>

namespace Plugin {
namespace Interface {

class H265SettingsView {
public:
    // The properties in dialog order. `encoderInstance` is the binding
    // object of a running encoder (libobs's get_properties data) or null;
    // it becomes the properties' parameter, and while it is set the
    // settings that cannot change during encoding are disabled.
    static obs_properties_t *Build(void *encoderInstance);

    // The modified callback; always true so that libobs rebuilds the view.
    static bool Modified(obs_properties_t *props, obs_property_t *property,
                         obs_data_t *settings);
};

} // namespace Interface
} // namespace Plugin
