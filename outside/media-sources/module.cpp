// Media sources: videos, pictures and the desktop audio.
#include "desktopaudiosource.h"
#include "ffmpeglog.h"
#include "ffmpegsource.h"
#include "slideshowsource.h"

#include <obs-module.h>

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("media-sources", "en-US")

MODULE_EXPORT const char *obs_module_description(void)
{
    return "Video, picture and desktop-audio sources";
}

// Returning true reports a successful load to libobs; FFmpeg's logging is routed before any source
// type is registered, and unloading restores it.
bool obs_module_load(void)
{
    FfmpegLog::route();
    registerFfmpegSource();
    registerSlideshowSource();
    registerDesktopAudioSource();
    return true;
}

void obs_module_unload(void) { FfmpegLog::restore(); }
