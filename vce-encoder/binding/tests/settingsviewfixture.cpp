/*
 * Builds a codec's settings dialog the way a test needs it. The constructor exports the fixture
 * cards as the sysfs root, loads the runtime library, starts the API and capability layers, and
 * fills the settings with the codec's defaults. open() rebuilds the properties from the codec's
 * view and applies the settings. change() and touch() store a value and fire that property's
 * modified callback as a user edit would. The query methods then read names, visibility,
 * enablement and list items back. The destructor finishes those layers in the reverse order of
 * setup.
 */
#include "settingsviewfixture.h"

#include "binding/h264settingsview.h"
#include "binding/h265settingsview.h"
#include "binding/settingskeys.h"
#include "capabilities/capabilitymanager.h"
#include "devices/api.h"
#include "runtime/amf.h"

#include <util/text-lookup.h>

using namespace Plugin;

namespace {

const std::string runtimePath =
    std::string(CORVANE_RUN_DIR) + "/obs-plugins/64bit/vce-standin-runtime.so.1";

lookup_t *ModuleTexts()
{
    // A function-local static: the lookup is created on the first call and shared by every fixture
    // in the process.
    static lookup_t *texts = text_lookup_create(VCE_LOCALE_FILE);
    return texts;
}

} // namespace

// The module's own text lookup: the module's en-US texts, the key itself
// when it has none.
extern "C" const char *obs_module_text(const char *key)
{
    const char *text = key;
    // text_lookup_getstr leaves text alone when the key is missing, so the key itself comes back.
    text_lookup_getstr(ModuleTexts(), key, &text);
    return text;
}

SettingsViewFixture::SettingsViewFixture(AMD::Codec codec) : codec(codec)
{
    tree.addStandardCards();
    tree.exportAsSysfsRoot();
    AMD::AMF::CreateInstance(runtimePath);
    API::InitializeAPIs();
    AMD::CapabilityManager::Initialize();
    settings = obs_data_create();
    // The defaults go in as defaults, so any value a test sets later is a user value that hiding
    // or resetting can remove again.
    Interface::ApplySettingDefaults(codec, settings);
}

SettingsViewFixture::~SettingsViewFixture()
{
    obs_properties_destroy(props);
    obs_data_release(settings);
    AMD::CapabilityManager::Finalize();
    API::FinalizeAPIs();
    AMD::AMF::DestroyInstance();
}

void SettingsViewFixture::open(void *encoderInstance)
{
    // Each open replaces the previous properties, so pointers from property() taken earlier no
    // longer point into the dialog.
    obs_properties_destroy(props);
    props = codec == AMD::Codec::HEVC ? Interface::H265SettingsView::Build(encoderInstance)
                                      : Interface::H264SettingsView::Build(encoderInstance);
    // libobs runs every property's modified callback while applying the settings, which is where
    // visibility, presets and migration take effect.
    obs_properties_apply_settings(props, settings);
}

void SettingsViewFixture::change(const char *key, long long value)
{
    obs_data_set_int(settings, key, value);
    // The callback may rewrite other settings and change other fields' visibility.
    touch(key);
}

void SettingsViewFixture::changeDouble(const char *key, double value)
{
    obs_data_set_double(settings, key, value);
    touch(key);
}

void SettingsViewFixture::touch(const char *key)
{
    obs_property_modified(property(key), settings);
}

obs_property_t *SettingsViewFixture::property(const char *key) const
{
    return obs_properties_get(props, key);
}

bool SettingsViewFixture::visible(const char *key) const
{
    return obs_property_visible(property(key));
}

bool SettingsViewFixture::enabled(const char *key) const
{
    return obs_property_enabled(property(key));
}

std::vector<std::string> SettingsViewFixture::names() const
{
    std::vector<std::string> found;
    for (obs_property_t *p = obs_properties_first(props); p; obs_property_next(&p))
        found.push_back(obs_property_name(p));
    return found;
}

std::vector<std::string> SettingsViewFixture::visibleNames() const
{
    std::vector<std::string> found;
    for (obs_property_t *p = obs_properties_first(props); p; obs_property_next(&p))
        if (obs_property_visible(p))
            found.push_back(obs_property_name(p));
    return found;
}

std::vector<long long> SettingsViewFixture::itemValues(const char *key, bool onlyEnabled) const
{
    std::vector<long long> values;
    obs_property_t *list = property(key);
    // With onlyEnabled false, disabled items are returned too.
    for (size_t i = 0; i < obs_property_list_item_count(list); ++i)
        if (!onlyEnabled || !obs_property_list_item_disabled(list, i))
            values.push_back(obs_property_list_item_int(list, i));
    return values;
}

std::vector<std::string> SettingsViewFixture::itemLabels(const char *key) const
{
    std::vector<std::string> labels;
    obs_property_t *list = property(key);
    for (size_t i = 0; i < obs_property_list_item_count(list); ++i)
        labels.push_back(obs_property_list_item_name(list, i));
    return labels;
}
