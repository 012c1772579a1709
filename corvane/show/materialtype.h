#pragma once

// The kind of a background material, told by its file name or address.

#include <QString>

enum class MaterialType { Unknown = -1, Picture = 0, Video = 1, WebPage = 2 };

// From the text after the last "." of a file name or address, case-insensitive:
// mp4/webm/flv -> Video, jpeg/jpg/png -> Picture, else Unknown.
MaterialType materialTypeOf(const QString &nameOrPath);
