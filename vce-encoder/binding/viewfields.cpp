/*
 * Builds and maintains the properties of both codecs' settings views. AddFields turns
 * parameter-table rows into libobs properties. CreateViewProperties attaches a ViewState that the
 * properties own. UpdateDeviceAndCapabilities keeps the API and adapter lists and the Last*
 * bookkeeping keys in step with the settings. When the adapter changes, it runs
 * ReadViewCapabilities and then ApplyViewCapabilities to disable unsupported items and narrow
 * limits. ApplyRateControlVisibility and DisableWhileEncoding then decide what is shown and
 * editable, and hiding a field through ShowSetting drops its stored value.
 */
#include "binding/viewfields.h"

#include "base/pluginlog.h"
#include "binding/labeltext.h"
#include "binding/settingskeys.h"
#include "binding/viewcapabilities.h"
#include "capabilities/capabilitymanager.h"
#include "devices/api.h"

#include <algorithm>
#include <exception>
#include <string>

namespace Plugin {
namespace Interface {

namespace {

// The temporary string lives until the end of the full expression, which covers the LabelText
// call.
const char *Description(const char *key)
{
    return LabelText((std::string(key) + ".Description").c_str());
}

// Passes the property through after setting its long description from labelKey + ".Description".
obs_property_t *Labelled(obs_property_t *property, const char *labelKey)
{
    obs_property_set_long_description(property, Description(labelKey));
    return property;
}

// Reverses the split in ReadViewCapabilities: high 5 and low 2 give 0x0000000500000002. Casting to
// uint32_t first stops a negative low id from sign-extending over the high half.
uint64_t AdapterSettingId(const API::Adapter &adapter)
{
    return (uint64_t(uint32_t(adapter.idHigh)) << 32) | uint32_t(adapter.idLow);
}

bool Contains(const std::vector<int64_t> &values, int64_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Enables only the list items whose value is supported; `alwaysEnabled` is
// a value that stays enabled regardless.
void EnableSupportedItems(obs_properties_t *props, const char *key,
                          const std::vector<int64_t> &supported, int64_t alwaysEnabled = -1)
{
    // A key the view has no property for is skipped.
    obs_property_t *list = obs_properties_get(props, key);
    if (!list)
        return;
    for (size_t index = 0; index < obs_property_list_item_count(list); ++index) {
        const int64_t value = obs_property_list_item_int(list, index);
        // Every item is set explicitly, so an item disabled for one adapter becomes enabled again
        // for an adapter that supports it. An empty supported list disables every item except
        // alwaysEnabled. The default -1 exempts only an item whose value is -1.
        obs_property_list_item_disable(list, index,
                                       value != alwaysEnabled && !Contains(supported, value));
    }
}

// Limits of an integer field in kbit/s from a range in bits.
void SetKilobitLimits(obs_properties_t *props, const char *key,
                      const std::pair<int64_t, int64_t> &range)
{
    // Integer division truncates, so 500 to 100,500,000 bits becomes 0 to 100,500 kbit/s, narrowed
    // to int.
    if (obs_property_t *property = obs_properties_get(props, key))
        obs_property_int_set_limits(property, static_cast<int>(range.first / 1000),
                                    static_cast<int>(range.second / 1000), 1);
}

void FillAdapterList(obs_property_t *list, AMD::Codec codec, const std::string &apiName)
{
    // Cleared first so a new API's adapters replace the old ones. Without a manager or the named
    // API, the list stays empty.
    obs_property_list_clear(list);
    AMD::CapabilityManager *manager = AMD::CapabilityManager::Instance();
    std::shared_ptr<API::IAPI> api = API::GetAPI(apiName);
    if (!manager || !api)
        return;
    for (const API::Adapter &adapter : api->EnumerateAdapters()) {
        // Only adapters whose test encoder for this codec succeeded are listed. The item value is
        // the packed id that the VideoAdapter setting stores.
        if (manager->IsCodecSupportedByAPIAdapter(codec, api->GetType(), adapter))
            obs_property_list_add_int(list, adapter.Name.c_str(),
                                      static_cast<long long>(AdapterSettingId(adapter)));
    }
}

void FillAPIList(obs_property_t *list, AMD::Codec codec)
{
    AMD::CapabilityManager *manager = AMD::CapabilityManager::Instance();
    if (!manager)
        return;
    for (const std::shared_ptr<API::IAPI> &api : API::EnumerateAPIs()) {
        // The API name serves as both label and stored value.
        if (manager->IsCodecSupportedByAPI(codec, api->GetType()))
            obs_property_list_add_string(list, api->GetName().c_str(), api->GetName().c_str());
    }
}

// A field of the row: labelled by the text of its label (the key when it
// has none), described by that text + ".Description".
void AddField(obs_properties_t *props, const AMD::ParameterEntry &row, AMD::Codec codec)
{
    using AMD::Kind;
    const char *labelKey = row.label ? row.label : row.key;
    const char *label = LabelText(labelKey);
    // Integer limits are narrowed to int for the int add calls; float fields keep the row's double
    // limits and step.
    const int minimum = static_cast<int>(row.minimum), maximum = static_cast<int>(row.maximum);
    obs_property_t *property = nullptr;
    // A Text row is always built as the string list of the APIs that support the codec.
    if (row.kind == Kind::Text) {
        property = obs_properties_add_list(props, row.key, label, OBS_COMBO_TYPE_LIST,
                                           OBS_COMBO_FORMAT_STRING);
        FillAPIList(property, codec);
    } else if (row.kind == Kind::Boolean) {
        property = obs_properties_add_bool(props, row.key, label);
    } else if (row.kind == Kind::Float) {
        property = row.slider ? obs_properties_add_float_slider(props, row.key, label, row.minimum,
                                                                row.maximum, row.step)
                              : obs_properties_add_float(props, row.key, label, row.minimum,
                                                         row.maximum, row.step);
    } else if (row.kind == Kind::Integer && row.items.empty()) {
        property = row.slider
                       ? obs_properties_add_int_slider(props, row.key, label, minimum, maximum, 1)
                       : obs_properties_add_int(props, row.key, label, minimum, maximum, 1);
    } else {
        property = obs_properties_add_list(props, row.key, label, OBS_COMBO_TYPE_LIST,
                                           OBS_COMBO_FORMAT_INT);
        // Only items valid for the codec are listed. Literal items show their label as written,
        // and the others show the module text of their label.
        for (const AMD::ListItem &item : row.items)
            if (AMD::HoldsFor(item.codecs, codec))
                obs_property_list_add_int(
                    property, item.literal ? item.label : LabelText(item.label), item.value);
    }
    // Only rows marked described get a long description.
    if (row.described)
        Labelled(property, labelKey);
}

} // namespace

void ApplyViewCapabilities(obs_properties_t *props, obs_data_t *settings,
                           const ViewCapabilities &caps)
{
    EnableSupportedItems(props, Keys::QualityPreset, caps.qualityPresets);
    EnableSupportedItems(props, Keys::Profile, caps.profiles);
    // A stored profile the adapter lacks is removed so the setting falls back to its default. The
    // other lists only have their items disabled.
    if (obs_data_has_user_value(settings, Keys::Profile) &&
        !Contains(caps.profiles, obs_data_get_int(settings, Keys::Profile)))
        obs_data_unset_user_value(settings, Keys::Profile);
    // Value 0 stays selectable on every adapter even when the capabilities do not list it.
    EnableSupportedItems(props, Keys::ProfileLevel, caps.profileLevels, 0);
    EnableSupportedItems(props, Keys::Tier, caps.tiers);
    EnableSupportedItems(props, Keys::CodingType, caps.codingTypes);
    EnableSupportedItems(props, Keys::RateControlMethod, caps.rateControlMethods);
    EnableSupportedItems(props, Keys::PrePassMode, caps.prePassModes);

    // Reference frames are counts and are set as they are, unlike the bit ranges below, which are
    // converted to kbit/s.
    if (obs_property_t *references = obs_properties_get(props, Keys::MaximumReferenceFrames))
        obs_property_int_set_limits(references, static_cast<int>(caps.referenceFrames.first),
                                    static_cast<int>(caps.referenceFrames.second), 1);
    SetKilobitLimits(props, Keys::Bitrate, caps.targetBitrate);
    SetKilobitLimits(props, Keys::BitratePeak, caps.peakBitrate);
    SetKilobitLimits(props, Keys::VBVBufferSize, caps.vbvBufferSize);

    if (obs_property_t *pattern = obs_properties_get(props, Keys::BFramePattern)) {
        obs_property_int_set_limits(pattern, 0, static_cast<int>(caps.bframePatternMaximum), 1);
        // A stored pattern above the maximum is clamped. For example, 3 with a maximum of 0 (no
        // B-frames, or H.265 where the field is not read) becomes 0.
        if (obs_data_get_int(settings, Keys::BFramePattern) > caps.bframePatternMaximum)
            obs_data_set_int(settings, Keys::BFramePattern, caps.bframePatternMaximum);
    }
}

// The ViewState belongs to the properties: libobs calls the lambda with it when they are
// destroyed, so callers never delete it.
obs_properties_t *CreateViewProperties(void *encoderInstance)
{
    obs_properties_t *props = obs_properties_create();
    auto *state = new ViewState;
    state->encoderInstance = encoderInstance;
    obs_properties_set_param(props, state,
                             [](void *param) { delete static_cast<ViewState *>(param); });
    return props;
}

ViewState &GetViewState(obs_properties_t *props)
{
    // Only valid for properties made by CreateViewProperties, since it dereferences their
    // parameter.
    return *static_cast<ViewState *>(obs_properties_get_param(props));
}

void AddFields(obs_properties_t *props, AMD::Codec codec)
{
    // Rows need a key, the field flag and the codec; fields are added in table order.
    for (const AMD::ParameterEntry &row : AMD::ParameterTable())
        if (row.key && row.field && AMD::HoldsFor(row.codecs, codec))
            AddField(props, row, codec);
}

void SetModifiedCallback(obs_properties_t *props, AMD::Codec codec,
                         obs_property_modified_t callback)
{
    for (const AMD::ParameterEntry &row : AMD::ParameterTable()) {
        // Only rows flagged refreshesView get the callback, and only when their property exists.
        if (!row.key || !row.refreshesView || !AMD::HoldsFor(row.codecs, codec))
            continue;
        if (obs_property_t *property = obs_properties_get(props, row.key))
            obs_property_set_modified_callback(property, callback);
    }
}

void UpdateDeviceAndCapabilities(obs_properties_t *props, obs_data_t *settings,
                                 AMD::Codec codec)
{
    obs_property_t *apiList = obs_properties_get(props, Keys::VideoAPI);
    obs_property_t *adapterList = obs_properties_get(props, Keys::VideoAdapter);
    // An empty API choice takes the first listed API. With no APIs listed it stays empty, and the
    // adapter list is filled for that empty name.
    if (std::string(obs_data_get_string(settings, Keys::VideoAPI)).empty() &&
        obs_property_list_item_count(apiList) > 0)
        obs_data_set_string(settings, Keys::VideoAPI, obs_property_list_item_string(apiList, 0));

    const std::string apiName = obs_data_get_string(settings, Keys::VideoAPI);
    // A freshly built view has no adapters listed yet even when the API is
    // the remembered one.
    if (apiName != obs_data_get_string(settings, Keys::LastVideoAPI) ||
        obs_property_list_item_count(adapterList) == 0) {
        // A rebuilt view with an unchanged API only refills the list and keeps the stored adapter.
        // Only a real API change selects the new API's first adapter.
        const bool apiChanged = apiName != obs_data_get_string(settings, Keys::LastVideoAPI);
        obs_data_set_string(settings, Keys::LastVideoAPI, apiName.c_str());
        FillAdapterList(adapterList, codec, apiName);
        if (apiChanged && obs_property_list_item_count(adapterList) > 0)
            obs_data_set_int(settings, Keys::VideoAdapter,
                             obs_property_list_item_int(adapterList, 0));
    }

    ViewState &state = GetViewState(props);
    const int64_t adapterId = obs_data_get_int(settings, Keys::VideoAdapter);
    // The pass is skipped only when the adapter matches LastVideoAdapter and this properties
    // object has already had it. A fresh object with the remembered adapter still reads the
    // capabilities.
    if (adapterId == obs_data_get_int(settings, Keys::LastVideoAdapter) && state.capabilitiesRead)
        return;
    obs_data_set_int(settings, Keys::LastVideoAdapter, adapterId);
    // Marked as read before trying, so a failing read is logged once and not retried until the
    // adapter changes.
    state.capabilitiesRead = true;
    try {
        // A negative stored int64 converts back to the same 64-bit pattern as the packed id.
        const auto adapter = static_cast<uint64_t>(adapterId);
        ApplyViewCapabilities(props, settings, ReadViewCapabilities(codec, apiName, adapter));
    } catch (const std::exception &error) {
        PLOG_ERROR("Exception occurred while updating capabilities: %s", error.what());
    }
}

bool TrackChange(obs_data_t *settings, const char *key, const char *lastKey)
{
    const int64_t value = obs_data_get_int(settings, key);
    // With the key at 2 and lastKey at 0, lastKey becomes 2 and the result is true. A second call
    // then returns false.
    if (value == obs_data_get_int(settings, lastKey))
        return false;
    obs_data_set_int(settings, lastKey, value);
    return true;
}

void ApplyRateControlVisibility(obs_properties_t *props, obs_data_t *settings, ViewLevel view,
                                const std::vector<const char *> &qpLimitKeys)
{
    const int64_t method = obs_data_get_int(settings, Keys::RateControlMethod);
    const bool cqp = method == MethodCQP;
    // Hiding also removes the stored value, so Bitrate set under CBR reverts to its default after
    // passing through CQP.
    ShowSetting(props, settings, Keys::Bitrate, !cqp);
    // Peak bitrate shows for every method except CQP (0) and CBR (3); filler data shows only for
    // CBR.
    ShowSetting(props, settings, Keys::BitratePeak, !cqp && method != MethodCBR);
    ShowSetting(props, settings, Keys::QPIFrame, cqp);
    ShowSetting(props, settings, Keys::QPPFrame, cqp);
    for (const char *key : qpLimitKeys)
        ShowSetting(props, settings, key, view > ViewLevel::Basic && !cqp);
    ShowSetting(props, settings, Keys::PrePassMode, !cqp);
    ShowSetting(props, settings, Keys::VBAQ, view >= ViewLevel::Expert && !cqp);
    ShowSetting(props, settings, Keys::FillerData, method == MethodCBR);

    // VBVBuffer 1 shows the size field instead of strictness; both stay hidden in the Basic view.
    const bool manualVBV = obs_data_get_int(settings, Keys::VBVBuffer) == 1;
    ShowSetting(props, settings, Keys::VBVBufferStrictness, view > ViewLevel::Basic && !manualVBV);
    ShowSetting(props, settings, Keys::VBVBufferSize, view > ViewLevel::Basic && manualVBV);
}

void DisableWhileEncoding(obs_properties_t *props, AMD::Codec codec)
{
    // Without a running encoder nothing is disabled. Properties are only ever disabled here; a new
    // properties object starts with all fields enabled.
    if (!GetViewState(props).encoderInstance)
        return;
    for (const AMD::ParameterEntry &row : AMD::ParameterTable()) {
        if (!row.key || !AMD::HoldsFor(row.lockedWhileEncoding, codec))
            continue;
        if (obs_property_t *property = obs_properties_get(props, row.key))
            obs_property_set_enabled(property, false);
    }
}

} // namespace Interface
} // namespace Plugin
