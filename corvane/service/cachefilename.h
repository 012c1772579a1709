#pragma once

#include <QString>

// The longest file name (in UTF-8 bytes) the file systems of a media folder
// take.
constexpr int cacheFileNameMaxBytes = 255;

// The name under which a server file is kept in the media directory: the
// last segment of the link's decoded path, without its query. Returns an
// empty string (and logs why) when the link gives no safe name: no "/" at
// all, an empty name, "." or "..", one that would leave the directory, one
// with control characters, or one longer than a file name can be.
QString cacheFileName(const QString &link);
