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

// Wide enough for any hardware until the capability pass narrows it.
constexpr int BitrateLimit = 1000000; // kbit/s

const char *Description(const char *key)
{
    return LabelText((std::string(key) + ".Description").c_str());
}

obs_property_t *Labelled(obs_property_t *property, const char *labelKey)
{
    obs_property_set_long_description(property, Description(labelKey));
    return property;
}

const char *Label(const char *key, const char *labelKey)
{
    return LabelText(labelKey ? labelKey : key);
}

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
    obs_property_t *list = obs_properties_get(props, key);
    if (!list)
        return;
    for (size_t index = 0; index < obs_property_list_item_count(list); ++index) {
        const int64_t value = obs_property_list_item_int(list, index);
        obs_property_list_item_disable(list, index,
                                       value != alwaysEnabled && !Contains(supported, value));
    }
}

// Limits of an integer field in kbit/s from a range in bits.
void SetKilobitLimits(obs_properties_t *props, const char *key,
                      const std::pair<int64_t, int64_t> &range)
{
    if (obs_property_t *property = obs_properties_get(props, key))
        obs_property_int_set_limits(property, static_cast<int>(range.first / 1000),
                                    static_cast<int>(range.second / 1000), 1);
}

void FillAdapterList(obs_property_t *list, AMD::Codec codec, const std::string &apiName)
{
    obs_property_list_clear(list);
    AMD::CapabilityManager *manager = AMD::CapabilityManager::Instance();
    std::shared_ptr<API::IAPI> api = API::GetAPI(apiName);
    if (!manager || !api)
        return;
    for (const API::Adapter &adapter : api->EnumerateAdapters()) {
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
        if (manager->IsCodecSupportedByAPI(codec, api->GetType()))
            obs_property_list_add_string(list, api->GetName().c_str(), api->GetName().c_str());
    }
}

} // namespace

void ApplyViewCapabilities(obs_properties_t *props, obs_data_t *settings,
                           const ViewCapabilities &caps)
{
    EnableSupportedItems(props, Keys::QualityPreset, caps.qualityPresets);
    EnableSupportedItems(props, Keys::Profile, caps.profiles);
    if (obs_data_has_user_value(settings, Keys::Profile) &&
        !Contains(caps.profiles, obs_data_get_int(settings, Keys::Profile)))
        obs_data_unset_user_value(settings, Keys::Profile);
    EnableSupportedItems(props, Keys::ProfileLevel, caps.profileLevels, 0);
    EnableSupportedItems(props, Keys::Tier, caps.tiers);
    EnableSupportedItems(props, Keys::CodingType, caps.codingTypes);
    EnableSupportedItems(props, Keys::RateControlMethod, caps.rateControlMethods);
    EnableSupportedItems(props, Keys::PrePassMode, caps.prePassModes);

    if (obs_property_t *references = obs_properties_get(props, Keys::MaximumReferenceFrames))
        obs_property_int_set_limits(references, static_cast<int>(caps.referenceFrames.first),
                                    static_cast<int>(caps.referenceFrames.second), 1);
    SetKilobitLimits(props, Keys::Bitrate, caps.targetBitrate);
    SetKilobitLimits(props, Keys::BitratePeak, caps.peakBitrate);
    SetKilobitLimits(props, Keys::VBVBufferSize, caps.vbvBufferSize);

    if (obs_property_t *pattern = obs_properties_get(props, Keys::BFramePattern)) {
        obs_property_int_set_limits(pattern, 0, static_cast<int>(caps.bframePatternMaximum), 1);
        if (obs_data_get_int(settings, Keys::BFramePattern) > caps.bframePatternMaximum)
            obs_data_set_int(settings, Keys::BFramePattern, caps.bframePatternMaximum);
    }
}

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
    return *static_cast<ViewState *>(obs_properties_get_param(props));
}

obs_property_t *AddIntList(obs_properties_t *props, const char *key, const char *labelKey)
{
    return Labelled(obs_properties_add_list(props, key, Label(key, labelKey), OBS_COMBO_TYPE_LIST,
                                            OBS_COMBO_FORMAT_INT),
                    labelKey ? labelKey : key);
}

obs_property_t *AddSwitch(obs_properties_t *props, const char *key)
{
    obs_property_t *list = AddIntList(props, key);
    AddTextItem(list, "Utility.Switch.Disabled", 0);
    AddTextItem(list, "Utility.Switch.Enabled", 1);
    return list;
}

obs_property_t *AddIntSlider(obs_properties_t *props, const char *key, int minimum, int maximum)
{
    return Labelled(obs_properties_add_int_slider(props, key, LabelText(key), minimum, maximum, 1),
                    key);
}

obs_property_t *AddInt(obs_properties_t *props, const char *key, int minimum, int maximum,
                       const char *labelKey)
{
    return Labelled(obs_properties_add_int(props, key, Label(key, labelKey), minimum, maximum, 1),
                    labelKey ? labelKey : key);
}

obs_property_t *AddFloat(obs_properties_t *props, const char *key, double minimum,
                         double maximum, double step, bool slider)
{
    obs_property_t *property =
        slider ? obs_properties_add_float_slider(props, key, LabelText(key), minimum, maximum, step)
               : obs_properties_add_float(props, key, LabelText(key), minimum, maximum, step);
    return Labelled(property, key);
}

void AddTextItem(obs_property_t *list, const char *labelKey, int64_t value)
{
    obs_property_list_add_int(list, LabelText(labelKey), value);
}

void AddLiteralItem(obs_property_t *list, const char *label, int64_t value)
{
    obs_property_list_add_int(list, label, value);
}

void AddQualityPreset(obs_properties_t *props)
{
    obs_property_t *list = AddIntList(props, Keys::QualityPreset);
    AddTextItem(list, "QualityPreset.Speed", 0);
    AddTextItem(list, "QualityPreset.Balanced", 1);
    AddTextItem(list, "QualityPreset.Quality", 2);
}

void AddProfileLevel(obs_properties_t *props, const std::vector<int64_t> &levels)
{
    obs_property_t *list = AddIntList(props, Keys::ProfileLevel);
    AddTextItem(list, "Utility.Automatic", 0);
    for (int64_t level : levels) {
        const std::string label = std::to_string(level / 10) + "." + std::to_string(level % 10);
        AddLiteralItem(list, label.c_str(), level);
    }
}

void AddCodingType(obs_properties_t *props, bool withCALVC)
{
    obs_property_t *list = AddIntList(props, Keys::CodingType);
    AddTextItem(list, "Utility.Automatic", 0);
    AddLiteralItem(list, "CABAC", 2);
    if (withCALVC)
        AddLiteralItem(list, "CALVC", 1);
}

void AddRateControl(obs_properties_t *props)
{
    obs_property_t *method = AddIntList(props, Keys::RateControlMethod);
    AddTextItem(method, "RateControlMethod.CQP", 0);
    AddTextItem(method, "RateControlMethod.CBR", 3);
    AddTextItem(method, "RateControlMethod.VBR", 2);
    AddTextItem(method, "RateControlMethod.VBRLAT", 1);
    AddSwitch(props, Keys::PrePassMode);
    AddInt(props, Keys::Bitrate, 0, BitrateLimit, "Bitrate.Target");
    AddInt(props, Keys::BitratePeak, 0, BitrateLimit);
}

void AddSkippingToVBV(obs_properties_t *props)
{
    AddSwitch(props, Keys::FillerData);
    AddSwitch(props, Keys::FrameSkipping);
    AddInt(props, Keys::FrameSkippingPeriod, 0, 1000);
    obs_property_t *behaviour = AddIntList(props, Keys::FrameSkippingBehaviour);
    AddTextItem(behaviour, "FrameSkipping.SkipNth", 0);
    AddTextItem(behaviour, "FrameSkipping.KeepNth", 1);
    AddSwitch(props, Keys::VBAQ);
    AddSwitch(props, Keys::EnforceHRD);
    obs_property_t *boost = AddIntList(props, Keys::HighMotionQualityBoost);
    AddTextItem(boost, "Utility.Default", -1);
    AddTextItem(boost, "Utility.Switch.Disabled", 0);
    AddTextItem(boost, "Utility.Switch.Enabled", 1);
    obs_property_t *vbv = AddIntList(props, Keys::VBVBuffer);
    AddTextItem(vbv, "Utility.Automatic", 0);
    AddTextItem(vbv, "Utility.Manual", 1);
    AddFloat(props, Keys::VBVBufferStrictness, 0.0, 100.0, 0.1, true);
    AddIntSlider(props, Keys::VBVBufferSize, 1, BitrateLimit);
    AddFloat(props, Keys::VBVBufferInitialFullness, 0.0, 100.0, 1.5625, true);
}

void AddIntervalsAndPeriods(obs_properties_t *props, const char *idrPeriodKey, bool withBFrames)
{
    AddFloat(props, Keys::IntervalKeyframe, 0.0, 100.0, 0.001, false);
    AddInt(props, idrPeriodKey, 0, 1000);
    AddFloat(props, Keys::IntervalIFrame, 0.0, 100.0, 0.001, false);
    AddInt(props, Keys::PeriodIFrame, 0, 1000);
    AddFloat(props, Keys::IntervalPFrame, 0.0, 100.0, 0.001, false);
    AddInt(props, Keys::PeriodPFrame, 0, 1000);
    if (withBFrames) {
        AddFloat(props, Keys::IntervalBFrame, 0.0, 100.0, 0.001, false);
        AddInt(props, Keys::PeriodBFrame, 0, 1000);
    }
}

void AddFilterToDebug(obs_properties_t *props, AMD::Codec codec)
{
    AddSwitch(props, Keys::DeblockingFilter);
    obs_property_t *motion = AddIntList(props, Keys::MotionEstimation);
    AddTextItem(motion, "Utility.Switch.Disabled", 0);
    AddTextItem(motion, "MotionEstimation.Half", 1);
    AddTextItem(motion, "MotionEstimation.Quarter", 2);
    AddTextItem(motion, "MotionEstimation.Full", 3);

    obs_property_t *api = Labelled(obs_properties_add_list(props, Keys::VideoAPI,
                                                           LabelText(Keys::VideoAPI),
                                                           OBS_COMBO_TYPE_LIST,
                                                           OBS_COMBO_FORMAT_STRING),
                                   Keys::VideoAPI);
    FillAPIList(api, codec);
    AddIntList(props, Keys::VideoAdapter);
    AddSwitch(props, Keys::OpenCLTransfer);
    AddSwitch(props, Keys::OpenCLConversion);
    AddSwitch(props, Keys::MultiThreading);
    AddIntSlider(props, Keys::QueueSize, 1, 32);
    obs_property_t *view = AddIntList(props, Keys::View);
    AddTextItem(view, "View.Basic", 0);
    AddTextItem(view, "View.Advanced", 1);
    AddTextItem(view, "View.Expert", 2);
    AddTextItem(view, "View.Master", 3);
    Labelled(obs_properties_add_bool(props, Keys::Debug, LabelText(Keys::Debug)), Keys::Debug);
}

void SetModifiedCallback(obs_properties_t *props, const std::vector<const char *> &keys,
                         obs_property_modified_t callback)
{
    for (const char *key : keys) {
        if (obs_property_t *property = obs_properties_get(props, key))
            obs_property_set_modified_callback(property, callback);
    }
}

void UpdateDeviceAndCapabilities(obs_properties_t *props, obs_data_t *settings,
                                 AMD::Codec codec)
{
    obs_property_t *apiList = obs_properties_get(props, Keys::VideoAPI);
    obs_property_t *adapterList = obs_properties_get(props, Keys::VideoAdapter);
    if (std::string(obs_data_get_string(settings, Keys::VideoAPI)).empty() &&
        obs_property_list_item_count(apiList) > 0)
        obs_data_set_string(settings, Keys::VideoAPI, obs_property_list_item_string(apiList, 0));

    const std::string apiName = obs_data_get_string(settings, Keys::VideoAPI);
    // A freshly built view has no adapters listed yet even when the API is
    // the remembered one.
    if (apiName != obs_data_get_string(settings, Keys::LastVideoAPI) ||
        obs_property_list_item_count(adapterList) == 0) {
        const bool apiChanged = apiName != obs_data_get_string(settings, Keys::LastVideoAPI);
        obs_data_set_string(settings, Keys::LastVideoAPI, apiName.c_str());
        FillAdapterList(adapterList, codec, apiName);
        if (apiChanged && obs_property_list_item_count(adapterList) > 0)
            obs_data_set_int(settings, Keys::VideoAdapter,
                             obs_property_list_item_int(adapterList, 0));
    }

    ViewState &state = GetViewState(props);
    const int64_t adapterId = obs_data_get_int(settings, Keys::VideoAdapter);
    if (adapterId == obs_data_get_int(settings, Keys::LastVideoAdapter) && state.capabilitiesRead)
        return;
    obs_data_set_int(settings, Keys::LastVideoAdapter, adapterId);
    state.capabilitiesRead = true;
    try {
        const auto adapter = static_cast<uint64_t>(adapterId);
        ApplyViewCapabilities(props, settings, ReadViewCapabilities(codec, apiName, adapter));
    } catch (const std::exception &error) {
        PLOG_ERROR("Exception occurred while updating capabilities: %s", error.what());
    }
}

bool TrackChange(obs_data_t *settings, const char *key, const char *lastKey)
{
    const int64_t value = obs_data_get_int(settings, key);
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
    ShowSetting(props, settings, Keys::Bitrate, !cqp);
    ShowSetting(props, settings, Keys::BitratePeak, !cqp && method != MethodCBR);
    ShowSetting(props, settings, Keys::QPIFrame, cqp);
    ShowSetting(props, settings, Keys::QPPFrame, cqp);
    for (const char *key : qpLimitKeys)
        ShowSetting(props, settings, key, view > ViewLevel::Basic && !cqp);
    ShowSetting(props, settings, Keys::PrePassMode, !cqp);
    ShowSetting(props, settings, Keys::VBAQ, view >= ViewLevel::Expert && !cqp);
    ShowSetting(props, settings, Keys::FillerData, method == MethodCBR);

    const bool manualVBV = obs_data_get_int(settings, Keys::VBVBuffer) == 1;
    ShowSetting(props, settings, Keys::VBVBufferStrictness, view > ViewLevel::Basic && !manualVBV);
    ShowSetting(props, settings, Keys::VBVBufferSize, view > ViewLevel::Basic && manualVBV);
}

void DisableWhileEncoding(obs_properties_t *props, const std::vector<const char *> &keys)
{
    if (!GetViewState(props).encoderInstance)
        return;
    for (const char *key : keys) {
        if (obs_property_t *property = obs_properties_get(props, key))
            obs_property_set_enabled(property, false);
    }
}

} // namespace Interface
} // namespace Plugin
