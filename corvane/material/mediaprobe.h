#pragma once

// How long a material plays, as FFmpeg reads it from the file's container.

#include <QString>

class MediaProbe {
public:
    // The container's duration in seconds; 0 for a file FFmpeg cannot open
    // or one without a duration.
    static double durationSeconds(const QString &path);
};
