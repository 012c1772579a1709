/*
 * Sorts a material name or path into video, picture or unknown by the text after its last dot,
 * lowercased before it is matched against fixed suffix lists; WebPage is never returned here.
 */
#include "materialtype.h"

#include <QStringList>

MaterialType materialTypeOf(const QString &nameOrPath)
{
    const int dot = nameOrPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return MaterialType::Unknown;
    // Only the text after the last dot counts, so "clip.mp4.part" gives "part" and "trailing."
    // gives an empty suffix; both end as Unknown.
    const QString suffix = nameOrPath.mid(dot + 1).toLower();
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("webm"),
                                    QStringLiteral("flv")};
    static const QStringList pictures{QStringLiteral("jpeg"), QStringLiteral("jpg"),
                                      QStringLiteral("png")};
    if (videos.contains(suffix))
        return MaterialType::Video;
    if (pictures.contains(suffix))
        return MaterialType::Picture;
    return MaterialType::Unknown;
}
