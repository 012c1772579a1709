#pragma once

// What the picture readers hand their rows to. A reader delivers a picture
// top to bottom, one row at a time, so that no reader needs the whole
// picture at its full size in memory.

#include <cstdint>

struct PictureSize {
    uint32_t cx = 0;
    uint32_t cy = 0;
};

class RowSink
{
public:
    virtual ~RowSink() = default;

    // The smallest rows the sink can do with for a picture of this size;
    // a reader that can scale while decoding delivers rows no smaller.
    virtual PictureSize wanted(PictureSize original) const = 0;
    // Before the first row: the picture's size in its file and the size of
    // the rows the reader delivers (smaller when the reader scaled while
    // decoding). false refuses the picture.
    virtual bool begin(PictureSize original, PictureSize delivered) = 0;
    // One row of delivered.cx pixels, RGBA with straight alpha. false stops
    // the reading.
    virtual bool row(const uint8_t *rgba) = 0;
    // The picture is no longer wanted: readers ask between their stages and
    // inside their long loops, and stop.
    virtual bool abandoned() const = 0;
};
