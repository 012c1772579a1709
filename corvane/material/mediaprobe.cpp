/*
 * Measures how long a material plays by opening its container with FFmpeg.
 */
#include "mediaprobe.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

double MediaProbe::durationSeconds(const QString &path)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return 0;
    double seconds = 0;
    // The duration, read after probing the streams, is in AV_TIME_BASE units (microseconds):
    // 12500000 becomes 12.5 seconds.
    if (avformat_find_stream_info(context, nullptr) >= 0 && context->duration != AV_NOPTS_VALUE &&
        context->duration > 0)
        seconds = double(context->duration) / 1000000.0;
    avformat_close_input(&context);
    return seconds;
}
