/*
 * Keeps the profile's engine configuration in shape. migrate rewrites keys left by older files,
 * and setDefaults registers default values, which the config library returns whenever a key has no
 * user value. Each migration step is guarded by a marker or by a missing key, so running migrate
 * again changes nothing. The canvas and output sizes are the exception: when absent, they are
 * written as user values and saved at once.
 */
#include "basicconfig.h"

#include "videosettings.h"

#include <util/config-file.h>

namespace basicconfig {

bool save(config_t *basic)
{
    // Any result other than CONFIG_SUCCESS counts as failure. The backup extension is null, so no
    // backup copy is kept.
    return config_save_safe(basic, "tmp", nullptr) == CONFIG_SUCCESS;
}

bool migrate(config_t *basic, bool pre24_1Defaults)
{
    // Collects whether any step wrote something, so the file is saved once at the end.
    bool changed = false;

    // Runs once: the Pre22.1Settings marker is set even when the track is out of range, so a later
    // run skips this step.
    if (config_has_user_value(basic, "AdvOut", "FFAudioTrack") &&
        !config_has_user_value(basic, "AdvOut", "Pre22.1Settings")) {
        const int64_t track = config_get_int(basic, "AdvOut", "FFAudioTrack");
        // A 1-based track becomes one bit of the mix mask, so track 3 gives 1 << 2 = 4. The 1..63
        // limit keeps the shift inside a positive int64.
        if (track >= 1 && track <= 63)
            config_set_int(basic, "AdvOut", "FFAudioMixes",
                           int64_t(1) << (track - 1));
        config_set_bool(basic, "AdvOut", "Pre22.1Settings", true);
        changed = true;
    }

    if (config_has_user_value(basic, "AdvOut", "RecTrackIndex") &&
        !config_has_user_value(basic, "AdvOut", "RecTracks")) {
        const int64_t track = config_get_int(basic, "AdvOut", "RecTrackIndex");
        if (track >= 1 && track <= 63)
            config_set_int(basic, "AdvOut", "RecTracks",
                           int64_t(1) << (track - 1));
        // Removing the old key is what stops this step from running again. An out-of-range index
        // is dropped without writing RecTracks, which leaves the default in place.
        config_remove_value(basic, "AdvOut", "RecTrackIndex");
        changed = true;
    }

    // Applies only with the older-defaults flag, and never over a stored choice.
    if (pre24_1Defaults &&
        !config_has_user_value(basic, "Twitch", "AddonChoice")) {
        config_set_int(basic, "Twitch", "AddonChoice", 3);
        changed = true;
    }

    if (config_has_user_value(basic, "SimpleOutput", "EnforceBitrate") &&
        !config_has_user_value(basic, "Stream1", "IgnoreRecommended") &&
        !config_has_user_value(basic, "Stream1", "MovedOldEnforce")) {
        // The old flag is inverted: enforcing the bitrate means not ignoring recommendations, so
        // true becomes IgnoreRecommended false. MovedOldEnforce stops a second move.
        const bool enforce =
            config_get_bool(basic, "SimpleOutput", "EnforceBitrate");
        config_set_bool(basic, "Stream1", "IgnoreRecommended", !enforce);
        config_set_bool(basic, "Stream1", "MovedOldEnforce", true);
        changed = true;
    }

    // A stored delay of 0 is raised to 1. A missing key keeps the default of 2 from
    // setOutputDefaults.
    if (config_has_user_value(basic, "Output", "RetryDelay") &&
        config_get_uint(basic, "Output", "RetryDelay") == 0) {
        config_set_uint(basic, "Output", "RetryDelay", 1);
        changed = true;
    }

    if (changed)
        save(basic);
    return changed;
}

namespace {

void setOutputDefaults(config_t *basic, const DefaultsContext &context)
{
    // context is not modified during the call, so this pointer stays valid for all three path
    // defaults below.
    const char *videos = context.videosPath.c_str();

    config_set_default_string(basic, "Output", "Mode", "Simple");
    config_set_default_string(basic, "Output", "FilenameFormatting",
                              "%CCYY-%MM-%DD %hh-%mm-%ss");
    config_set_default_bool(basic, "Output", "DelayEnable", false);
    config_set_default_uint(basic, "Output", "DelaySec", 20);
    config_set_default_bool(basic, "Output", "DelayPreserve", true);
    config_set_default_bool(basic, "Output", "Reconnect", true);
    config_set_default_uint(basic, "Output", "RetryDelay", 2);
    config_set_default_uint(basic, "Output", "MaxRetries", 25);
    config_set_default_string(basic, "Output", "BindIP", "default");
    config_set_default_string(basic, "Output", "IPFamily", "IPv4+IPv6");
    config_set_default_bool(basic, "Output", "NewSocketLoopEnable", false);
    config_set_default_bool(basic, "Output", "LowLatencyEnable", false);

    config_set_default_bool(basic, "Stream1", "IgnoreRecommended", false);

    config_set_default_string(basic, "SimpleOutput", "FilePath", videos);
    config_set_default_string(basic, "SimpleOutput", "RecFormat2", "mkv");
    config_set_default_uint(basic, "SimpleOutput", "VBitrate", 2500);
    config_set_default_uint(basic, "SimpleOutput", "ABitrate", 160);
    config_set_default_bool(basic, "SimpleOutput", "UseAdvanced", false);
    config_set_default_string(basic, "SimpleOutput", "Preset", "veryfast");
    config_set_default_string(basic, "SimpleOutput", "NVENCPreset2", "p5");
    config_set_default_string(basic, "SimpleOutput", "RecQuality", "Stream");
    config_set_default_bool(basic, "SimpleOutput", "RecRB", false);
    config_set_default_int(basic, "SimpleOutput", "RecRBTime", 20);
    config_set_default_int(basic, "SimpleOutput", "RecRBSize", 512);
    config_set_default_string(basic, "SimpleOutput", "RecRBPrefix", "Replay");
    config_set_default_string(basic, "SimpleOutput", "StreamAudioEncoder",
                              "aac");
    config_set_default_string(basic, "SimpleOutput", "RecAudioEncoder", "aac");
    // RecTracks is a bit mask like the ones migrate builds; 1 selects the first track.
    config_set_default_uint(basic, "SimpleOutput", "RecTracks", 1);

    config_set_default_bool(basic, "AdvOut", "ApplyServiceSettings", true);
    config_set_default_bool(basic, "AdvOut", "UseRescale", false);
    config_set_default_uint(basic, "AdvOut", "TrackIndex", 1);
    config_set_default_uint(basic, "AdvOut", "VodTrackIndex", 2);
    config_set_default_string(basic, "AdvOut", "Encoder", "obs_x264");
    config_set_default_string(basic, "AdvOut", "RecType", "Standard");
    config_set_default_string(basic, "AdvOut", "RecFilePath", videos);
    config_set_default_string(basic, "AdvOut", "RecFormat2", "mkv");
    config_set_default_bool(basic, "AdvOut", "RecUseRescale", false);
    config_set_default_uint(basic, "AdvOut", "RecTracks", 1);
    config_set_default_string(basic, "AdvOut", "RecEncoder", "none");
    config_set_default_uint(basic, "AdvOut", "FLVTrack", 1);
    config_set_default_bool(basic, "AdvOut", "FFOutputToFile", true);
    config_set_default_string(basic, "AdvOut", "FFFilePath", videos);
    config_set_default_string(basic, "AdvOut", "FFExtension", "mp4");
    config_set_default_uint(basic, "AdvOut", "FFVBitrate", 2500);
    config_set_default_uint(basic, "AdvOut", "FFVGOPSize", 250);
    config_set_default_bool(basic, "AdvOut", "FFUseRescale", false);
    config_set_default_bool(basic, "AdvOut", "FFIgnoreCompat", false);
    config_set_default_uint(basic, "AdvOut", "FFABitrate", 160);
    config_set_default_uint(basic, "AdvOut", "FFAudioMixes", 1);
    static const char *const trackBitrates[] = {
        "Track1Bitrate", "Track2Bitrate", "Track3Bitrate",
        "Track4Bitrate", "Track5Bitrate", "Track6Bitrate"};
    // Six tracks share the same default of 160.
    for (const char *key : trackBitrates)
        config_set_default_uint(basic, "AdvOut", key, 160);
    config_set_default_uint(basic, "AdvOut", "RecSplitFileTime", 15);
    config_set_default_uint(basic, "AdvOut", "RecSplitFileSize", 2048);
    config_set_default_bool(basic, "AdvOut", "RecRB", false);
    config_set_default_uint(basic, "AdvOut", "RecRBTime", 20);
    config_set_default_int(basic, "AdvOut", "RecRBSize", 512);
}

void setVideoDefaults(config_t *basic, const DefaultsContext &context)
{
    const videosettings::Size base = videosettings::defaultBaseSize(
        context.devicePixelRatio, context.pre19Defaults);
    config_set_default_uint(basic, "Video", "BaseCX", base.cx);
    config_set_default_uint(basic, "Video", "BaseCY", base.cy);
    // If either side lacks a user value, both sides are written with the default, so a width
    // stored on its own is replaced too. The save puts the size in the file at once.
    if (!config_has_user_value(basic, "Video", "BaseCX") ||
        !config_has_user_value(basic, "Video", "BaseCY")) {
        config_set_uint(basic, "Video", "BaseCX", base.cx);
        config_set_uint(basic, "Video", "BaseCY", base.cy);
        save(basic);
    }

    config_set_default_uint(basic, "Video", "OutputCX", 1920);
    config_set_default_uint(basic, "Video", "OutputCY", 1080);
    // The output size follows the same rule with 1920 by 1080. Each block saves on its own, so a
    // fresh profile is saved twice.
    if (!config_has_user_value(basic, "Video", "OutputCX") ||
        !config_has_user_value(basic, "Video", "OutputCY")) {
        config_set_uint(basic, "Video", "OutputCX", 1920);
        config_set_uint(basic, "Video", "OutputCY", 1080);
        save(basic);
    }

    // FPSType defaults to 0 here, while VideoStreamRules::applyFrameRate writes 1.
    config_set_default_uint(basic, "Video", "FPSType", 0);
    config_set_default_string(basic, "Video", "FPSCommon", "30");
    config_set_default_uint(basic, "Video", "FPSInt", 30);
    config_set_default_uint(basic, "Video", "FPSNum", 30);
    config_set_default_uint(basic, "Video", "FPSDen", 1);
    config_set_default_string(basic, "Video", "ScaleType", "bicubic");
    config_set_default_string(basic, "Video", "ColorFormat", "NV12");
    config_set_default_string(basic, "Video", "ColorSpace", "709");
    config_set_default_string(basic, "Video", "ColorRange", "Partial");
    config_set_default_uint(basic, "Video", "SdrWhiteLevel", 300);
    config_set_default_uint(basic, "Video", "HdrNominalPeakLevel", 1000);
    // The empty default lets VideoStreamRules::preset detect an unset preset and store "balanced".
    config_set_default_string(basic, "Video", "QualityPreset", "");
}

} // namespace

void setDefaults(config_t *basic, const DefaultsContext &context)
{
    // SystemSettingsRules::mediaPath reads this key. The default stands only while it passes that
    // class's folder check; otherwise userpaths::defaultMediaDirectory() is stored as a user
    // value.
    config_set_default_string(basic, "General", "MediaPath",
                              context.mediaPath.c_str());
    config_set_default_bool(basic, "General", "AutoRun", false);
    config_set_default_bool(basic, "General", "ShowProjection", false);

    // Both helpers register defaults in the same config, and only setVideoDefaults can save.
    setOutputDefaults(basic, context);
    setVideoDefaults(basic, context);

    config_set_default_uint(basic, "Audio", "SampleRate", 48000);
    config_set_default_string(basic, "Audio", "ChannelSetup", "Stereo");
    config_set_default_string(basic, "Audio", "MonitoringDeviceId", "default");
    config_set_default_string(basic, "Audio", "MonitoringDeviceName",
                              context.monitoringDeviceName.c_str());
    config_set_default_double(basic, "Audio", "MeterDecayRate", 23.53);
    config_set_default_uint(basic, "Audio", "PeakMeterType", 0);
}

} // namespace basicconfig
