/*
 * Gives typed values from the profile's basic config through the engine's config calls. Each
 * getter reads its section and key on every call, so nothing is cached here. setMediaPath is the
 * only writer, and it saves the file straight away.
 */
#include "profile.h"

#include <util/config-file.h>

uint32_t Profile::outputWidth() const
{
    // config_get_uint yields a 64-bit value; the cast keeps the low 32 bits.
    return uint32_t(config_get_uint(basic, "Video", "OutputCX"));
}

uint32_t Profile::outputHeight() const
{
    return uint32_t(config_get_uint(basic, "Video", "OutputCY"));
}

uint32_t Profile::fpsInt() const
{
    return uint32_t(config_get_uint(basic, "Video", "FPSInt"));
}

int64_t Profile::videoBitrate() const
{
    return config_get_int(basic, "SimpleOutput", "VBitrate");
}

QString Profile::streamEncoder() const
{
    return QString::fromUtf8(config_get_string(basic, "SimpleOutput", "StreamEncoder"));
}

QString Profile::mediaPath() const
{
    return QString::fromUtf8(config_get_string(basic, "General", "MediaPath"));
}

void Profile::setMediaPath(const QString &path)
{
    config_set_string(basic, "General", "MediaPath", path.toUtf8().constData());
    // Saves through a temporary file with the "tmp" extension; the null backup extension asks for
    // no backup copy.
    config_save_safe(basic, "tmp", nullptr);
}

bool Profile::showProjection() const
{
    return config_get_bool(basic, "General", "ShowProjection");
}

bool Profile::autoRun() const
{
    return config_get_bool(basic, "General", "AutoRun");
}
