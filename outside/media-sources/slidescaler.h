#pragma once

// Receives a picture's rows and keeps them as a slide's pixels: RGBA with
// premultiplied alpha (as the slideshow draws them), scaled down with the
// aspect kept when a side is longer than the graphics hold. Scaling
// averages each target pixel over the area it covers, row by row, so only
// the scaled picture is ever held whole.

#include "picturerows.h"

#include <atomic>
#include <memory>
#include <vector>

class SlideScaler : public RowSink
{
public:
    // Pictures of more pixels than this take too long to read: refused.
    static constexpr uint64_t largestPicture = uint64_t(1) << 30;

    SlideScaler(uint32_t maxSide, const std::atomic<bool> &abandon);

    PictureSize wanted(PictureSize original) const override;
    bool begin(PictureSize original, PictureSize delivered) override;
    bool row(const uint8_t *rgba) override;
    bool abandoned() const override;

    // Every row of the picture has arrived.
    bool complete() const;
    PictureSize original() const { return from; }
    PictureSize size() const { return to; }
    bool scaled() const { return to.cx != from.cx || to.cy != from.cy; }
    bool tooLarge() const { return uint64_t(from.cx) * from.cy > largestPicture; }
    std::unique_ptr<uint8_t[]> takePixels() { return std::move(pixels); }

private:
    // RGBA of one pixel, premultiplied, as one vector.
    typedef float Channels __attribute__((vector_size(16)));
    typedef int32_t Whole __attribute__((vector_size(16)));

    // Where one delivered column goes: its share of the target column
    // `first` and, when it straddles two, of the next one.
    struct Column {
        uint32_t target;
        float first, second;
    };

    void spread(const uint8_t *rgba);
    void accumulate(float weight);
    void finishRow(float first, float second);

    uint32_t maxSide;
    const std::atomic<bool> &abandon;
    PictureSize from, delivered, to;
    std::unique_ptr<uint8_t[]> pixels;
    uint32_t rowsIn = 0;  // delivered rows received
    uint32_t rowsOut = 0; // target rows written
    std::vector<Column> columns;
    std::vector<Channels> across; // the current row, scaled across
    std::vector<Channels> sum;    // the target row being filled
};
