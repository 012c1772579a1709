#pragma once

// Pictures of the other formats the slideshow takes (BMP, WebP, GIF's first
// frame, TIFF, ...) through FFmpeg. FFmpeg decodes a picture in one call and
// refuses the largest ones; the sink is asked between the stages.

#include "picturerows.h"

#include <cstdio>

// Reads the picture in file into sink. false when FFmpeg cannot read it as
// a picture, or the sink refused or stopped it.
bool readWithFfmpeg(FILE *file, RowSink &sink);
