/*
 * Brings the engine up from the profile in a fixed order. It opens, migrates and fills in defaults
 * for basic.ini, resets audio then video from it, and sets the monitoring device. It then loads
 * the modules, settles the encoders and the quality preset, and looks up the web-view factory.
 * Encoder choices must wait for the modules, because encoderAvailable only sees encoder types that
 * loaded modules have registered. Every failure that stops the start is a StartupError carrying
 * the text shown to the operator, and the profile is saved whenever a step writes user values into
 * it.
 */
#include "engineinit.h"

#include "basicconfig.h"
#include "encoderdefaults.h"
#include "videosettings.h"

#include "base/configfileopen.h"
#include "base/startuperror.h"
#include "base/userpaths.h"

#include <obs-browser/obsbrowsercontract.h>
#include <webview/webviewfactory.h>

#include <QDir>
#include <QStandardPaths>

#include <obs.hpp>
#include <util/platform.h>
#include <util/profiler.hpp>

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Printed before, between and after the module loading output in the log.
const char *const separator = "---------------------------------";

// An unset variable reads as empty, so callers need only one emptiness test.
std::string envValue(const char *name)
{
    const char *value = getenv(name);
    return value ? value : "";
}

} // namespace

ConfigFile openBasicConfig(const InitContext &context)
{
    ProfileScope("OBSBasic::InitBasicConfig");

    const std::string dir = userpaths::profilePath(context.globalConfig);
    // Only MKDIR_ERROR fails, so an existing profile directory is accepted. Every failure in this
    // function raises the same message.
    if (dir.empty() || os_mkdir(dir.c_str()) == MKDIR_ERROR)
        throw StartupError("Failed to load basic.ini");
    const std::string path = dir + "/basic.ini";

    ConfigFile basic;
    if (!openConfigFile(basic, path))
        throw StartupError("Failed to load basic.ini");

    // A new profile takes its name from the global Basic/Profile value, or "" when unset. It is
    // saved straight away, before any later check can throw.
    if (!config_has_user_value(basic, "General", "Name")) {
        const char *profile =
            config_get_string(context.globalConfig, "Basic", "Profile");
        config_set_string(basic, "General", "Name", profile ? profile : "");
        basicconfig::save(basic);
    }

    // Checked only after the file has been opened and possibly saved.
    if (context.screenCount <= 0)
        throw StartupError("Failed to load basic.ini");

    const bool pre24_1 =
        config_get_bool(context.globalConfig, "General", "Pre24.1Defaults");
    // Migration runs before defaults are set, and both get the same Pre24.1Defaults flag from the
    // global config.
    basicconfig::migrate(basic, pre24_1);

    basicconfig::DefaultsContext defaults;
    defaults.devicePixelRatio = context.devicePixelRatio;
    defaults.pre19Defaults =
        config_get_bool(context.globalConfig, "General", "Pre19Defaults");
    defaults.pre24_1Defaults = pre24_1;
    defaults.monitoringDeviceName = context.monitoringDeviceName;
    // The default media and recording folders come from the platform's user paths and are passed
    // on as plain strings.
    defaults.mediaPath = userpaths::defaultMediaDirectory().toStdString();
    defaults.videosPath =
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)
            .toStdString();
    basicconfig::setDefaults(basic, defaults);
    return basic;
}

bool resetAudio(config_t *basic)
{
    ProfileScope("OBSBasic::ResetAudio");
    // Zeroed first, so fields not set here reach the engine as zero.
    obs_audio_info info{};
    info.samples_per_sec =
        uint32_t(config_get_uint(basic, "Audio", "SampleRate"));
    info.speakers = videosettings::speakerLayout(
        config_get_string(basic, "Audio", "ChannelSetup"));
    return obs_reset_audio(&info);
}

// All five frame-rate keys are passed, and videosettings::frameRate decides which of them count.
// For example, FPSType 0 with FPSCommon "59.94" gives 60000/1001.
void frameRate(config_t *basic, uint32_t &num, uint32_t &den)
{
    const videosettings::Fraction rate = videosettings::frameRate(
        uint32_t(config_get_uint(basic, "Video", "FPSType")),
        config_get_string(basic, "Video", "FPSCommon"),
        uint32_t(config_get_uint(basic, "Video", "FPSInt")),
        uint32_t(config_get_uint(basic, "Video", "FPSNum")),
        uint32_t(config_get_uint(basic, "Video", "FPSDen")));
    num = rate.num;
    den = rate.den;
}

int resetVideo(config_t *basic, config_t *globalConfig)
{
    ProfileScope("OBSBasic::ResetVideo");

    obs_video_info ovi{};
    frameRate(basic, ovi.fps_num, ovi.fps_den);

    // resolveSizes returns the sizes to use and flags the ones that must be stored. Example: base
    // 640x360 with output 0x360 gives output 640x360, flagged, so the file gets OutputCX=640.
    const auto sizes = videosettings::resolveSizes(
        {uint32_t(config_get_uint(basic, "Video", "BaseCX")),
         uint32_t(config_get_uint(basic, "Video", "BaseCY"))},
        {uint32_t(config_get_uint(basic, "Video", "OutputCX")),
         uint32_t(config_get_uint(basic, "Video", "OutputCY"))});
    if (sizes.storeBase) {
        config_set_uint(basic, "Video", "BaseCX", sizes.storeBase->cx);
        config_set_uint(basic, "Video", "BaseCY", sizes.storeBase->cy);
    }
    if (sizes.storeOutput) {
        config_set_uint(basic, "Video", "OutputCX", sizes.storeOutput->cx);
        config_set_uint(basic, "Video", "OutputCY", sizes.storeOutput->cy);
    }
    // One save covers both pairs, and there is none when nothing was corrected.
    if (sizes.storeBase || sizes.storeOutput)
        basicconfig::save(basic);

    // Renderer and adapter come from the global config; every other video value comes from the
    // profile.
    ovi.graphics_module = videosettings::graphicsModule(
        config_get_string(globalConfig, "Video", "Renderer"));
    ovi.base_width = sizes.base.cx;
    ovi.base_height = sizes.base.cy;
    ovi.output_width = sizes.output.cx;
    ovi.output_height = sizes.output.cy;
    ovi.output_format = videosettings::outputFormat(
        config_get_string(basic, "Video", "ColorFormat"));
    ovi.adapter =
        uint32_t(config_get_uint(globalConfig, "Video", "AdapterIdx"));
    ovi.gpu_conversion = true;
    ovi.colorspace = videosettings::colorSpace(
        config_get_string(basic, "Video", "ColorSpace"));
    ovi.range = videosettings::colorRange(
        config_get_string(basic, "Video", "ColorRange"));
    ovi.scale_type = videosettings::scaleType(
        config_get_string(basic, "Video", "ScaleType"));

    // A reset while video is already active is logged, and its code is returned like any other for
    // the caller to handle.
    const int result = obs_reset_video(&ovi);
    if (result == OBS_VIDEO_CURRENTLY_ACTIVE)
        blog(LOG_WARNING, "Tried to reset when already active");
    return result;
}

// Any code without its own case, OBS_VIDEO_FAIL included, gets the generic driver message.
std::string videoResetFailure(int result)
{
    switch (result) {
    case OBS_VIDEO_MODULE_NOT_FOUND:
        return "Failed to initialize video:  Graphics module not found";
    case OBS_VIDEO_INVALID_PARAM:
        return "Failed to initialize video:  Invalid parameters";
    case OBS_VIDEO_NOT_SUPPORTED:
        return "Failed to initialize video:\n\nRequired graphics API "
               "functionality not found.  Your GPU may not be supported.";
    default:
        return "Failed to initialize video.  Your GPU may not be supported, "
               "or your graphics drivers may need to be updated.";
    }
}

bool encoderAvailable(const char *id)
{
    const char *type = nullptr;
    // Walks the engine's registered encoder types until the enumerator returns false; the match is
    // exact and case-sensitive.
    for (size_t i = 0; obs_enum_encoder_types(i, &type); ++i) {
        if (strcmp(type, id) == 0)
            return true;
    }
    return false;
}

// Runs after the modules are loaded. The stream and recording encoders are written as user values
// on every call, replacing stored ones, and saved. The audio encoders are only defaults, so a
// stored choice wins.
void applyEncoderDefaults(config_t *basic, config_t *globalConfig,
                          const std::function<GpuFacts()> &probeGpu)
{
    const bool pre23 =
        config_get_bool(globalConfig, "General", "Pre23Defaults");
    const std::string encoder =
        encoderdefaults::chooseStreamEncoder(pre23, encoderAvailable);
    config_set_string(basic, "SimpleOutput", "StreamEncoder", encoder.c_str());
    config_set_string(basic, "SimpleOutput", "RecEncoder", encoder.c_str());
    basicconfig::save(basic);

    const char *audioEncoder =
        encoderdefaults::chooseAudioEncoder(encoderAvailable);
    config_set_default_string(basic, "AdvOut", "AudioEncoder", audioEncoder);
    config_set_default_string(basic, "AdvOut", "RecAudioEncoder",
                              audioEncoder);

    const char *stored = config_get_string(basic, "Video", "QualityPreset");
    // The GPU is probed only when no preset is stored, so a stored choice survives restarts and no
    // auto-detect line is logged.
    if (!stored || !*stored) {
        const PresetChoice choice = choosePreset(probeGpu());
        if (!choice.logLine.empty())
            blog(LOG_INFO, "%s", choice.logLine.c_str());
        config_set_string(basic, "Video", "QualityPreset",
                          choice.preset.c_str());
    }

    const char *preset = config_get_string(basic, "Video", "QualityPreset");
    // The stored or just-chosen preset is reapplied at each start, overwriting its bitrates and
    // scaling. An empty value falls back to balanced, and an unknown name writes nothing.
    encoderdefaults::applyQualityPreset(
        basic, preset && *preset ? preset : "balanced");

    encoderdefaults::migrateNvencPreset(basic);
    // The chosen preset and its values are user values; keep them in the
    // file together with the migration's result.
    basicconfig::save(basic);
}

WebViewFactory *createWebViewFactory()
{
    // Each missing link in the chain (module, library, factory symbol, factory) yields nullptr
    // without logging; only the version mismatch below is logged.
    obs_module_t *module = obs_get_module(obsbrowser::moduleName);
    if (!module)
        return nullptr;
    void *lib = obs_get_module_lib(module);
    if (!lib)
        return nullptr;
    // The symbol is looked up by name in the module's shared library and cast to the factory
    // function type.
    auto create = reinterpret_cast<webview_factory_create_fn>(
        os_dlsym(lib, WEBVIEW_FACTORY_SYMBOL));
    WebViewFactory *factory = create ? create() : nullptr;
    if (!factory)
        return nullptr;
    // A module built against another layout of the interface would be
    // called through the wrong table: it is not used at all.
    const int version = factory->interfaceVersion();
    if (version != WEBVIEW_INTERFACE_VERSION) {
        blog(LOG_WARNING,
             "[HX2] obs-browser offers web-view interface version %d, this program "
             "needs %d: web dialogs stay empty",
             version, WEBVIEW_INTERFACE_VERSION);
        delete factory;
        return nullptr;
    }
    return factory;
}

InitResult initialize(const InitContext &context)
{
    ProfileScope("OBSBasic::OBSInit");

    InitResult result;
    ConfigFile basic = openBasicConfig(context);
    // Swapped into the result so the result owns the config; every later step works on the
    // result's config.
    result.basicConfig.Swap(basic);

    // Audio must succeed before video is reset, and either failure ends the start.
    if (!resetAudio(result.basicConfig))
        throw StartupError("Failed to initialize audio");

    const int videoResult =
        resetVideo(result.basicConfig, context.globalConfig);
    if (videoResult != OBS_VIDEO_SUCCESS)
        throw StartupError(videoResetFailure(videoResult));

    // Runs only when the platform offers monitoring; name and id are whatever the profile holds
    // after its defaults were set.
    if (obs_audio_monitoring_available()) {
        const char *name =
            config_get_string(result.basicConfig, "Audio", "MonitoringDeviceName");
        const char *id =
            config_get_string(result.basicConfig, "Audio", "MonitoringDeviceId");
        obs_set_audio_monitoring_device(name, id);
        blog(LOG_INFO, "Audio monitoring device:\n\tname: %s\n\tid: %s", name,
             id);
    }

    {
        ProfileScope("OBSBasic::InitOBSCallbacks");
    }

    // A relative path, resolved against the current directory at start, which is why the absolute
    // form is logged.
    obs_add_module_path("obs-plugins/64bit", "data/obs-plugins/%module%");
    blog(LOG_INFO, "[HX2] Modules folder: %s",
         QDir(QStringLiteral("obs-plugins/64bit")).absolutePath().toUtf8().constData());
    const std::string pluginsPath = envValue("OBS_PLUGINS_PATH");
    const std::string pluginsDataPath = envValue("OBS_PLUGINS_DATA_PATH");
    // Extra module paths are added only when both variables are set.
    if (!pluginsPath.empty() && !pluginsDataPath.empty())
        obs_add_module_path(pluginsPath.c_str(),
                            (pluginsDataPath + "/%module%").c_str());

    blog(LOG_INFO, "%s", separator);
    obs_load_all_modules();
    blog(LOG_INFO, "%s", separator);
    obs_log_loaded_modules();
    blog(LOG_INFO, "%s", separator);
    obs_post_load_modules();

    // Needs the loaded modules so that encoderAvailable can find their encoders.
    applyEncoderDefaults(result.basicConfig, context.globalConfig,
                         context.probeGpu);

    // Looked up after the modules, since the factory comes from the web-page module; nullptr here
    // does not stop the start.
    result.webViewFactory = createWebViewFactory();
    return result;
}

} // namespace engine
