#pragma once

// JPEG pictures through libjpeg-turbo, row by row. A picture larger than
// the sink wants is scaled while decoding (by an eighth at a time), which
// costs far less than decoding it whole.

#include "picturerows.h"

#include <cstdio>

// Reads the JPEG in file into sink. false when it is not a readable JPEG,
// or the sink refused or stopped it.
bool readJpeg(FILE *file, RowSink &sink);
