#pragma once

// The pictures and short videos the development service offers, made once
// with the FFmpeg command line into its data folder.

#include <QString>
#include <QStringList>

namespace samplemedia {

struct Item {
    const char *file;
    const char *title;
    int category; // 1..3
    bool video;
    double seconds; // videos only
};

// Every sample file, videos first.
const QList<Item> &items();
// Pictures the service uses itself (banners, logos, icons).
QStringList decorations();

// Makes the files that are missing in folder; false (with a message on
// stderr) when FFmpeg is missing or fails.
bool ensure(const QString &folder);

} // namespace samplemedia
