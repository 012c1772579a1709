/*
 * Turns an AVERROR code into libavutil's message text through a zero-filled stack buffer.
 */
#include "averrortext.h"

extern "C" {
#include <libavutil/error.h>
}

std::string averrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}
