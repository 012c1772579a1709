#pragma once

// Reads a picture file into a row sink, with the reader its content (not
// its name) calls for: PNG and JPEG through their own libraries, row by row
// and at any size, the rest through FFmpeg.

#include "picturerows.h"

#include <string>

// false when the file is not a readable picture (or not a regular file),
// or the sink refused or stopped it.
bool readPictureFile(const std::string &path, RowSink &sink);
