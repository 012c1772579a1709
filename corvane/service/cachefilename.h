#pragma once

#include <QString>

// The longest file name (in UTF-8 bytes) the file systems of a media folder
// take.
constexpr int cacheFileNameMaxBytes = 255;

// The file name a server file's link ends with: the last segment of its
// path, decoded, without its query or fragment (empty without a path). What
// kind of material a server file is goes by this name; it is not checked.
QString linkFileName(const QString &link);

// The name under which a server file is kept in the media directory: its
// linkFileName, when that is safe. Returns an empty string (and logs why)
// when the link gives no safe name: no "/" at all, an empty name, "." or
// "..", one that would leave the directory (a "/" or "\" in it once
// decoded), one with control characters, or one longer than a file name
// can be.
QString cacheFileName(const QString &link);
