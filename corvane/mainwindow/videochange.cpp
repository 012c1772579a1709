#include "videochange.h"

#include "engine/programscene.h"

#include <obs.hpp>
#include <util/config-file.h>

#include <cstring>

VideoValues VideoValues::of(config_t *basic)
{
    VideoValues v;
    v.baseCX = config_get_uint(basic, "Video", "BaseCX");
    v.baseCY = config_get_uint(basic, "Video", "BaseCY");
    v.outputCX = config_get_uint(basic, "Video", "OutputCX");
    v.outputCY = config_get_uint(basic, "Video", "OutputCY");
    v.fpsInt = config_get_uint(basic, "Video", "FPSInt");
    v.qualityPreset = QString::fromUtf8(config_get_string(basic, "Video", "QualityPreset"));
    return v;
}

bool VideoValues::operator==(const VideoValues &o) const
{
    return baseCX == o.baseCX && baseCY == o.baseCY && outputCX == o.outputCX &&
           outputCY == o.outputCY && fpsInt == o.fpsInt && qualityPreset == o.qualityPreset;
}

namespace videochange {

void adaptSources(ProgramScene &program, obs_source_t *background, const VideoValues &now,
                  bool frameRateChanged)
{
    if (obs_source_t *page = program.webPage()) {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "width", int64_t(now.outputCX));
        obs_data_set_int(settings, "height", int64_t(now.outputCY));
        if (frameRateChanged) {
            obs_data_set_bool(settings, "fps_custom", true);
            obs_data_set_int(settings, "fps", int64_t(now.fpsInt));
        }
        obs_source_update(page, settings);
    }
    if (!background)
        return;
    const char *id = obs_source_get_id(background);
    OBSDataAutoRelease settings = obs_data_create();
    if (strcmp(id, "browser_source") == 0) {
        obs_data_set_int(settings, "width", int64_t(now.outputCX));
        obs_data_set_int(settings, "height", int64_t(now.outputCY));
    } else if (strcmp(id, "ffmpeg_source") == 0) {
        const QByteArray size = QByteArray::number(qulonglong(now.outputCX)) + 'x' +
                                QByteArray::number(qulonglong(now.outputCY));
        obs_data_set_string(settings, "use_custom_size", size.constData());
    }
    obs_source_update(background, settings);
    if (program.scene())
        fitToCanvas(program.scene(), background);
}

} // namespace videochange
