#include "slidescaler.h"

#include <algorithm>
#include <new>

namespace
{

uint8_t premultiplied(uint8_t colour, uint8_t alpha)
{
    return uint8_t((unsigned(colour) * alpha + 127) / 255);
}

// The longer side brought down to maxSide, the aspect kept.
PictureSize fitted(PictureSize size, uint32_t maxSide)
{
    if (size.cx <= maxSide && size.cy <= maxSide)
        return size;
    const double scale = double(maxSide) / double(std::max(size.cx, size.cy));
    return {std::max(1u, uint32_t(size.cx * scale + 0.5)),
            std::max(1u, uint32_t(size.cy * scale + 0.5))};
}

// How a delivered line of `from` pixels covers a target line of `to`
// pixels: delivered pixel i spans [i * to, (i + 1) * to) and target pixel
// j spans [j * from, (j + 1) * from) on a common scale, so the shares are
// exact. A delivered pixel covers part of one target pixel, or the end of
// one and the start of the next.
struct Share {
    uint32_t target;
    float first;    // of target
    float second;   // of target + 1
    bool completes; // nothing further falls into target
};

Share share(uint64_t index, uint32_t from, uint32_t to)
{
    const uint64_t start = index * to;
    const uint64_t end = start + to;
    const uint32_t target = uint32_t(start / from);
    const uint64_t boundary = uint64_t(target + 1) * from;
    return {target, float(std::min(end, boundary) - start) / float(from),
            end > boundary ? float(end - boundary) / float(from) : 0.0f, end >= boundary};
}

} // namespace

SlideScaler::SlideScaler(uint32_t maxSide, const std::atomic<bool> &abandon)
    : maxSide(maxSide), abandon(abandon)
{
}

bool SlideScaler::abandoned() const { return abandon.load(std::memory_order_relaxed); }

PictureSize SlideScaler::wanted(PictureSize original) const { return fitted(original, maxSide); }

bool SlideScaler::begin(PictureSize original, PictureSize rows)
{
    from = original;
    if (pixels || tooLarge() || original.cx == 0 || original.cy == 0 || rows.cx == 0 ||
        rows.cy == 0)
        return false;
    delivered = rows;
    to = fitted(original, maxSide);
    to.cx = std::min(to.cx, rows.cx);
    to.cy = std::min(to.cy, rows.cy);
    pixels.reset(new (std::nothrow) uint8_t[size_t(to.cx) * to.cy * 4]);
    if (!pixels)
        return false;
    if (to.cx == rows.cx && to.cy == rows.cy)
        return true;
    columns.resize(rows.cx);
    for (uint32_t x = 0; x < rows.cx; ++x) {
        const Share part = share(x, rows.cx, to.cx);
        columns[x] = {part.target, part.first, part.second};
    }
    across.assign(to.cx + 1, Channels{}); // and the last column's empty second share
    sum.assign(to.cx, Channels{});
    return true;
}

bool SlideScaler::row(const uint8_t *rgba)
{
    if (!pixels || abandoned() || rowsIn >= delivered.cy)
        return false;
    if (columns.empty()) {
        uint8_t *out = pixels.get() + size_t(rowsOut) * to.cx * 4;
        for (uint32_t x = 0; x < to.cx; ++x, rgba += 4, out += 4) {
            out[0] = premultiplied(rgba[0], rgba[3]);
            out[1] = premultiplied(rgba[1], rgba[3]);
            out[2] = premultiplied(rgba[2], rgba[3]);
            out[3] = rgba[3];
        }
        ++rowsIn;
        ++rowsOut;
        return true;
    }

    spread(rgba);
    const Share part = share(rowsIn, delivered.cy, to.cy);
    if (part.completes)
        finishRow(part.first, part.second);
    else
        accumulate(part.first);
    ++rowsIn;
    return true;
}

bool SlideScaler::complete() const { return pixels && rowsIn == delivered.cy && rowsOut == to.cy; }

// The row premultiplied and scaled across into `across`. Four channels
// are one vector; a column's second share is added even when it is 0 (the
// row has room for one more pixel), which costs less than deciding.
void SlideScaler::spread(const uint8_t *rgba)
{
    std::fill(across.begin(), across.end(), Channels{});
    Channels *out = across.data();
    for (const Column &column : columns) {
        const float alpha = rgba[3] * (1.0f / 255.0f);
        const Channels pixel =
            Channels{float(rgba[0]), float(rgba[1]), float(rgba[2]), 255.0f} * alpha;
        out[column.target] += pixel * column.first;
        out[column.target + 1] += pixel * column.second;
        rgba += 4;
    }
}

void SlideScaler::accumulate(float weight)
{
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] += across[i] * weight;
}

// The target row is complete with this row's first share: written out, and
// its second share starts the next one.
void SlideScaler::finishRow(float first, float second)
{
    uint8_t *out = pixels.get() + size_t(rowsOut) * to.cx * 4;
    const Channels largest{255.0f, 255.0f, 255.0f, 255.0f};
    for (size_t i = 0; i < sum.size(); ++i, out += 4) {
        // Shares add up to 1, so only rounding can pass 255; none is below 0.
        Channels value = sum[i] + across[i] * first + 0.5f;
        value = value > largest ? largest : value;
        const Whole whole = __builtin_convertvector(value, Whole);
        for (int c = 0; c < 4; ++c)
            out[c] = uint8_t(whole[c]);
        sum[i] = across[i] * second;
    }
    ++rowsOut;
}
