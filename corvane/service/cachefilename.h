#pragma once

#include <QString>

// The name under which a server file is kept in the media directory: the
// last segment of the link's decoded path, without its query. Returns an
// empty string (and logs why) when the link gives no safe name: no "/" at
// all, an empty name, "." or "..", or one that would leave the directory.
QString cacheFileName(const QString &link);
