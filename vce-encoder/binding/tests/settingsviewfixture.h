#pragma once

// The settings views as libobs sees them: the module started on a fixture
// machine (runtime stand-in, device list, capability tests), the module's
// real texts, and settings carrying the codec's defaults.

#include "encoders/encodertypes.h"

#include "testsupport/drmfixturetree.h"

#include <obs-module.h>

#include <string>
#include <vector>

class SettingsViewFixture {
public:
    explicit SettingsViewFixture(Plugin::AMD::Codec codec);
    ~SettingsViewFixture();

    SettingsViewFixture(const SettingsViewFixture &) = delete;
    SettingsViewFixture &operator=(const SettingsViewFixture &) = delete;

    // New properties as get_properties makes them (encoderInstance set for
    // a running encoder), brought up to date with the settings the way the
    // dialog does when it opens.
    void open(void *encoderInstance = nullptr);

    // The user picks a value; libobs calls the property's modified callback.
    void change(const char *key, long long value);
    void changeDouble(const char *key, double value);
    // libobs calls the modified callback of the property without a change.
    void touch(const char *key);

    obs_property_t *property(const char *key) const;
    bool visible(const char *key) const;
    bool enabled(const char *key) const;
    std::vector<std::string> names() const;
    std::vector<std::string> visibleNames() const;
    // Values and labels of a list's items; only enabled ones when asked.
    std::vector<long long> itemValues(const char *key, bool onlyEnabled = false) const;
    std::vector<std::string> itemLabels(const char *key) const;

    obs_data_t *settings = nullptr;
    obs_properties_t *props = nullptr;
    DrmFixtureTree tree;

private:
    Plugin::AMD::Codec codec;
};
