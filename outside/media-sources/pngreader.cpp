#include "pngreader.h"

#include <png.h>
#include <util/base.h>

#include <memory>
#include <vector>

namespace
{

// libpng leaves a failing call through longjmp to the setjmp in
// decodeRows(); the warnings of damaged but readable files are not ours
// to print.
void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void onWarning(png_structp, png_const_charp) {}

// As much as the largest texture: 16384 x 16384.
constexpr uint64_t maxInterlacedPixels = uint64_t(1) << 28;

struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // One row, or the whole picture when it is interlaced (its passes
    // fill every row several times).
    std::vector<uint8_t> rows;

    PngReading()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (!png)
            return;
        // libpng refuses sides over 1,000,000 by default; the sink judges
        // the size (by its number of pixels).
        png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        info = png_create_info_struct(png);
    }
    ~PngReading() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Everything reaches RGBA with 8 bits a channel.
void askForRgba(png_structp png, png_infop info)
{
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    const png_byte type = png_get_color_type(png, info);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
}

// No object with a destructor may live here past the setjmp: libpng's
// longjmp would skip it. The buffers belong to the caller's PngReading.
bool decodeRows(PngReading &reading, RowSink &sink)
{
    png_structp png = reading.png;
    png_infop info = reading.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const PictureSize size{png_get_image_width(png, info), png_get_image_height(png, info)};
    askForRgba(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(size.cx) * 4;
    if (png_get_rowbytes(png, info) != rowBytes)
        return false;
    // An interlaced picture is read whole before any row is complete: a
    // small file could otherwise ask for gigabytes.
    if (passes > 1 && uint64_t(size.cx) * size.cy > maxInterlacedPixels) {
        blog(LOG_WARNING,
             "[slideshow] an interlaced PNG of %ux%u is read whole at its own size, more than "
             "the %llu pixels allowed",
             size.cx, size.cy, (unsigned long long)maxInterlacedPixels);
        return false;
    }
    if (!sink.begin(size, size))
        return false;

    if (passes == 1) {
        reading.rows.resize(rowBytes);
        for (uint32_t y = 0; y < size.cy; ++y) {
            png_read_row(png, reading.rows.data(), nullptr);
            if (!sink.row(reading.rows.data()))
                return false;
        }
        return true;
    }
    reading.rows.resize(rowBytes * size.cy);
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < size.cy; ++y) {
            if (sink.abandoned())
                return false;
            png_read_row(png, reading.rows.data() + rowBytes * y, nullptr);
        }
    }
    for (uint32_t y = 0; y < size.cy; ++y) {
        if (!sink.row(reading.rows.data() + rowBytes * y))
            return false;
    }
    return true;
}

} // namespace

bool readPng(FILE *file, RowSink &sink)
{
    PngReading reading;
    if (!reading.info)
        return false;
    png_init_io(reading.png, file);
    return decodeRows(reading, sink);
}
