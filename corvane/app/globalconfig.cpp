/*
 * Keeps global.ini current across versions and supplies its default values. For each version flag
 * not yet stored, migrate() records whether the file's LastVersion is older than that version. It
 * also carries the old hotkey setting over for files from before 24.0, and saves only when
 * something changed. setDefaults() and setProfileDefaults() register fallback values.
 * setProfileDefaults() also writes the profile and scene collection names when none is stored,
 * then saves.
 */
#include "globalconfig.h"

#include <util/config-file.h>

namespace globalconfig {

namespace {

// Pairs a General key with the packed version that a file's LastVersion must be below for the flag
// to be true.
struct VersionFlag {
    const char *key;
    uint32_t before;
};

const VersionFlag versionFlags[] = {
    {"Pre19Defaults", packVersion(19, 0, 0)},
    {"Pre21Defaults", packVersion(21, 0, 0)},
    {"Pre23Defaults", packVersion(23, 0, 0)},
    {"Pre24.1Defaults", packVersion(24, 1, 0)},
};

// An absent LastVersion (0) is never old.
bool isBefore(int64_t lastVersion, uint32_t version)
{
    // Example: a LastVersion of packVersion(22, 0, 0) makes Pre23Defaults and Pre24.1Defaults true
    // and Pre19Defaults and Pre21Defaults false. A negative value is never old either.
    return lastVersion >= 1 && lastVersion < int64_t(version);
}

} // namespace

bool save(config_t *config)
{
    // config_save_safe writes through a temporary file with the "tmp" extension, and no backup
    // extension is requested. Only CONFIG_SUCCESS counts as saved.
    return config_save_safe(config, "tmp", nullptr) == CONFIG_SUCCESS;
}

bool migrate(config_t *config)
{
    const int64_t lastVersion =
        config_get_int(config, "General", "LastVersion");

    bool changed = false;
    for (const VersionFlag &flag : versionFlags) {
        // A flag already stored in the file is never recomputed, so the first run that writes it
        // fixes its value.
        if (config_has_user_value(config, "General", flag.key))
            continue;
        config_set_bool(config, "General", flag.key,
                        isBefore(lastVersion, flag.before));
        changed = true;
    }

    // This repeats on each start while LastVersion stays below 24.0. changed is set whether or not
    // the old key was true.
    if (isBefore(lastVersion, packVersion(24, 0, 0))) {
        if (config_get_bool(config, "General", "DisableHotkeysInFocus"))
            config_set_string(config, "General", "HotkeyFocusType",
                              "DisableHotkeysInFocus");
        changed = true;
    }

    if (changed)
        save(config);
    return changed;
}

void setDefaults(config_t *config)
{
    // These defaults answer only reads of keys that have no value of their own in the file.
    config_set_default_uint(config, "General", "MaxLogs", 10);
    config_set_default_int(config, "General", "InfoIncrement", -1);
    config_set_default_string(config, "General", "ProcessPriority", "Normal");
    config_set_default_bool(config, "General", "EnableAutoUpdates", true);
    config_set_default_bool(config, "General", "ConfirmOnExit", true);
    config_set_default_string(config, "General", "HotkeyFocusType",
                              "NeverDisableHotkeys");
    config_set_default_bool(config, "General", "BrowserHWAccel", false);

    // Every entry becomes a default in the BasicWindow section.
    static const struct {
        const char *key;
        bool value;
    } windowFlags[] = {
        {"PreviewEnabled", true},
        {"PreviewProgramMode", false},
        {"SceneDuplicationMode", true},
        {"SwapScenesMode", true},
        {"SnappingEnabled", true},
        {"ScreenSnapping", true},
        {"SourceSnapping", true},
        {"CenterSnapping", false},
        {"SpacingHelpersEnabled", true},
        {"RecordWhenStreaming", false},
        {"KeepRecordingWhenStreamStops", false},
        {"SysTrayEnabled", true},
        {"SysTrayWhenStarted", false},
        {"SaveProjectors", false},
        {"ShowTransitions", true},
        {"ShowListboxToolbars", true},
        {"ShowStatusBar", true},
        {"ShowSourceIcons", true},
        {"ShowContextToolbars", true},
        {"StudioModeLabels", true},
        {"VerticalVolControl", false},
        {"MultiviewMouseSwitch", true},
        {"MultiviewDrawNames", true},
        {"MultiviewDrawAreas", true},
        {"MediaControlsCountdownTimer", true},
    };
    for (const auto &flag : windowFlags)
        config_set_default_bool(config, "BasicWindow", flag.key, flag.value);
    config_set_default_double(config, "BasicWindow", "SnapDistance", 10.0);

    config_set_default_bool(config, "Audio", "DisableAudioDucking", true);

    // Only OpenGL exists here; the engine maps any stored renderer to it.
    config_set_default_string(config, "Video", "Renderer", "OpenGL");
}

void setProfileDefaults(config_t *config)
{
    config_set_default_string(config, "Basic", "Profile", "Untitled");
    config_set_default_string(config, "Basic", "ProfileDir", "Untitled");
    config_set_default_string(config, "Basic", "SceneCollection", "Untitled");
    config_set_default_string(config, "Basic", "SceneCollectionFile",
                              "Untitled");
    config_set_default_bool(config, "Basic", "ConfigOnNewProfile", true);

    bool changed = false;
    // When Profile has no stored value, both Profile and ProfileDir are written, replacing any
    // ProfileDir already stored.
    if (!config_has_user_value(config, "Basic", "Profile")) {
        config_set_string(config, "Basic", "Profile", "Untitled");
        config_set_string(config, "Basic", "ProfileDir", "Untitled");
        changed = true;
    }
    // The scene collection pair is handled the same way, independently of the profile.
    if (!config_has_user_value(config, "Basic", "SceneCollection")) {
        config_set_string(config, "Basic", "SceneCollection", "Untitled");
        config_set_string(config, "Basic", "SceneCollectionFile", "Untitled");
        changed = true;
    }
    // Keep the chosen profile in the file, so that a later start (and any
    // other tool reading the file) finds the same profile.
    if (changed)
        save(config);
}

} // namespace globalconfig
