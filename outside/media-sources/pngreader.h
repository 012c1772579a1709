#pragma once

// PNG pictures through libpng, row by row (any size libpng takes).

#include "picturerows.h"

#include <cstdio>

// Reads the PNG in file into sink. false when it is not a readable PNG,
// or the sink refused or stopped it.
bool readPng(FILE *file, RowSink &sink);
