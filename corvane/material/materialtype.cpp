/*
 * Sorts a file name or path into video, picture or unknown by the text after its last dot,
 * compared case-insensitively; no dot, or any other suffix, gives Unknown.
 */
#include "materialtype.h"

MaterialType materialTypeOf(const QString &nameOrPath)
{
    const int dot = nameOrPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return MaterialType::Unknown;
    const QString suffix = nameOrPath.mid(dot + 1).toLower();
    for (const char *video : {"mp4", "webm", "flv"})
        if (suffix == QLatin1String(video))
            return MaterialType::Video;
    for (const char *picture : {"jpeg", "jpg", "png"})
        if (suffix == QLatin1String(picture))
            return MaterialType::Picture;
    return MaterialType::Unknown;
}
