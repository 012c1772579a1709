// The libobs binding of the media player.
//
// The picture keeps the file's own size; "use_custom_size" is accepted and
// ignored, because the scene item scales the picture on the GPU (the
// program fits it to the canvas), which costs nothing per frame here.

#include "ffmpegsource.h"

#include "mediaplayer.h"

#include <media-sources/mediasourcescontract.h>

#include <obs-module.h>

#include <algorithm>
#include <memory>

namespace {

namespace video = mediasources::video;

// Pairs libobs's source with a MediaPlayer. The player's output callbacks forward frames, audio,
// start and end to libobs for that source.
class FfmpegSource {
public:
    FfmpegSource(obs_data_t *settings, obs_source_t *source)
        : source(source),
          player(MediaPlayer::Output{
              [source](const obs_source_frame2 *frame) {
                  obs_source_output_video2(source, frame);
              },
              [source](const obs_source_audio *audio) {
                  obs_source_output_audio(source, audio);
              },
              [source]() { obs_source_media_started(source); },
              [source]() { obs_source_media_ended(source); }})
    {
        // For diagnostics and the playback benchmark.
        proc_handler_add(obs_source_get_proc_handler(source),
                         video::getPlaybackStatisticsDeclaration, statistics, this);
        // The first options reach the player through the same path as every later update.
        update(settings);
    }

    // Runs as the proc registered above. Its data is this object, and it copies the player's
    // counters into the calldata under the contract's names.
    static void statistics(void *data, calldata_t *cd)
    {
        const MediaPlayer::Statistics stats =
            static_cast<FfmpegSource *>(data)->player.statistics();
        calldata_set_int(cd, video::framesShown, int64_t(stats.videoFramesShown));
        calldata_set_int(cd, video::framesDropped, int64_t(stats.videoFramesDropped));
        calldata_set_int(cd, video::loops, int64_t(stats.loops));
    }

    void update(obs_data_t *settings)
    {
        MediaPlayer::Options options;
        const bool local = obs_data_get_bool(settings, video::isLocalFile);
        // Which setting holds the address depends on isLocalFile, so whatever stands in the other
        // one is ignored.
        options.path = obs_data_get_string(settings, local ? video::localFile : video::input);
        options.looping = obs_data_get_bool(settings, video::looping);
        options.clearOnEnd = obs_data_get_bool(settings, video::clearOnMediaEnd);
        options.hwDecode = obs_data_get_bool(settings, video::hwDecode);
        options.decoderThreads = int(obs_data_get_int(settings, video::decoderThreads));
        // Clamped to at least 1 ms: a stored 0 or -5 becomes 1.
        options.openTimeoutMs =
            std::max<int64_t>(1, obs_data_get_int(settings, video::openTimeoutMs));
        options.readTimeoutMs =
            std::max<int64_t>(1, obs_data_get_int(settings, video::readTimeoutMs));
        // Every update hands the player the whole option set, whichever setting changed.
        player.setOptions(options);
    }

    obs_source_t *source;
    MediaPlayer player;
};

FfmpegSource *self(void *data)
{
    return static_cast<FfmpegSource *>(data);
}

void getDefaults(obs_data_t *settings)
{
    obs_data_set_default_bool(settings, video::isLocalFile, true);
    obs_data_set_default_bool(settings, video::looping, false);
    obs_data_set_default_bool(settings, video::clearOnMediaEnd, true);
    obs_data_set_default_bool(settings, video::hwDecode, false);
    obs_data_set_default_int(settings, video::decoderThreads, 0);
    // Open and read timeouts are in milliseconds: 15 s to open, 10 s while reading.
    obs_data_set_default_int(settings, video::openTimeoutMs, 15000);
    obs_data_set_default_int(settings, video::readTimeoutMs, 10000);
}

// Only the file path and three switches are offered for editing. The timeouts and the decoder
// thread count come only from the settings data.
obs_properties_t *getProperties(void *)
{
    obs_properties_t *props = obs_properties_create();
    obs_properties_add_path(props, video::localFile, obs_module_text("LocalFile"), OBS_PATH_FILE,
                            "Media (*.mp4 *.webm *.flv *.mkv *.mov *.ts *.mp3 "
                            "*.aac *.wav);;All files (*.*)",
                            nullptr);
    obs_properties_add_bool(props, video::looping, obs_module_text("Looping"));
    obs_properties_add_bool(props, video::clearOnMediaEnd, obs_module_text("ClearOnMediaEnd"));
    obs_properties_add_bool(props, video::hwDecode, obs_module_text("HardwareDecode"));
    return props;
}

} // namespace

void registerFfmpegSource()
{
    obs_source_info info{};
    info.id = video::id;
    info.type = OBS_SOURCE_TYPE_INPUT;
    // OBS_SOURCE_CONTROLLABLE_MEDIA is what makes libobs send its media_* calls, set below, to the
    // player.
    info.output_flags = OBS_SOURCE_ASYNC_VIDEO | OBS_SOURCE_AUDIO |
                        OBS_SOURCE_DO_NOT_DUPLICATE |
                        OBS_SOURCE_CONTROLLABLE_MEDIA;
    info.icon_type = OBS_ICON_TYPE_MEDIA;
    info.get_name = [](void *) { return obs_module_text("MediaSource"); };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        return new FfmpegSource(settings, source);
    };
    info.destroy = [](void *data) { delete self(data); };
    info.get_defaults = getDefaults;
    info.get_properties = getProperties;
    info.update = [](void *data, obs_data_t *settings) {
        self(data)->update(settings);
    };
    // Shown in the program output: play from the start; hidden: stop.
    info.activate = [](void *data) {
        MediaPlayer &player = self(data)->player;
        const obs_media_state state = player.state();
        // Restarts only from a state other than playing or paused, so an activation while paused
        // keeps the player's place.
        if (state != OBS_MEDIA_STATE_PLAYING && state != OBS_MEDIA_STATE_PAUSED)
            player.restart();
    };
    // Stopping on deactivation leaves the player stopped, so the next activation restarts it from
    // the start.
    info.deactivate = [](void *data) { self(data)->player.stop(); };

    info.media_play_pause = [](void *data, bool pause) {
        // libobs passes true to pause and false to play.
        if (pause)
            self(data)->player.pause();
        else
            self(data)->player.play();
    };
    info.media_restart = [](void *data) { self(data)->player.restart(); };
    info.media_stop = [](void *data) { self(data)->player.stop(); };
    info.media_get_duration = [](void *data) {
        return self(data)->player.durationMs();
    };
    info.media_get_time = [](void *data) { return self(data)->player.timeMs(); };
    info.media_set_time = [](void *data, int64_t ms) {
        self(data)->player.seek(ms);
    };
    info.media_get_state = [](void *data) { return self(data)->player.state(); };

    obs_register_source(&info);
}
