/*
 * Registers with libobs an audio input source for the sound the machine plays, and hands every
 * captured chunk straight to libobs as that source's audio. libobs creates one DesktopAudioSource
 * per source and sends its update, show and hide callbacks to it. A mutex keeps those calls from
 * interleaving. Capture runs only while the source is shown, and a new device chosen while shown
 * restarts it on that device.
 */
#include "desktopaudiosource.h"

#include "audiocapture.h"

#include <media-sources/mediasourcescontract.h>

#include <obs-module.h>

#include <mutex>
#include <string>

namespace {

namespace desktopaudio = mediasources::desktopaudio;

class DesktopAudioSource {
public:
    DesktopAudioSource(obs_data_t *settings, obs_source_t *source)
        : capture([source](const obs_source_audio *audio) {
              obs_source_output_audio(source, audio);
          })
    {
        update(settings);
    }

    void update(obs_data_t *settings)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string id = obs_data_get_string(settings, desktopaudio::deviceId);
        // An unchanged id returns here, so an update that changes other settings does not
        // interrupt capture.
        if (id == deviceId)
            return;
        deviceId = id;
        // While the source is hidden only the id is stored, and the next show starts capture on
        // it.
        if (shown) {
            capture.stop();
            capture.start(deviceId);
        }
    }

    // Capturing follows the source being shown; each show tries again
    // when no sound server was there before.
    void setShown(bool isShown)
    {
        std::lock_guard<std::mutex> lock(mutex);
        shown = isShown;
        if (shown)
            capture.start(deviceId);
        else
            capture.stop();
    }

private:
    std::mutex mutex;
    std::string deviceId;
    bool shown = false;
    AudioCapture capture;
};

DesktopAudioSource *self(void *data)
{
    return static_cast<DesktopAudioSource *>(data);
}

} // namespace

void registerDesktopAudioSource()
{
    obs_source_info info{};
    info.id = desktopaudio::id;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_AUDIO | OBS_SOURCE_DO_NOT_DUPLICATE;
    info.icon_type = OBS_ICON_TYPE_AUDIO_OUTPUT;
    info.get_name = [](void *) { return obs_module_text("DesktopAudio"); };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        return new DesktopAudioSource(settings, source);
    };
    info.destroy = [](void *data) { delete self(data); };
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_set_default_string(settings, desktopaudio::deviceId, desktopaudio::defaultDevice);
    };
    info.update = [](void *data, obs_data_t *settings) {
        self(data)->update(settings);
    };
    info.show = [](void *data) { self(data)->setShown(true); };
    info.hide = [](void *data) { self(data)->setShown(false); };
    obs_register_source(&info);
}
