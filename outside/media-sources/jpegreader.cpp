#include "jpegreader.h"

#include <csetjmp>
#include <vector>

#include <jpeglib.h>

namespace
{

// Coefficients a progressive picture may buffer while it is decoded
// (a 17000x17000 one with full colour needs 1.7 GB).
constexpr long largestBuffers = 2048L * 1024 * 1024;

// Where libjpeg leaves a failing (or no longer wanted) decoding for: the
// setjmp in decodeRows().
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

struct JpegProgress {
    jpeg_progress_mgr manager;
    RowSink *sink;
};

void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure *>(info->err)->jump, 1);
}

void onMessage(j_common_ptr) {}

// Called inside libjpeg's own long loops (a progressive picture is decoded
// whole before its first row).
void onProgress(j_common_ptr info)
{
    if (reinterpret_cast<JpegProgress *>(info->progress)->sink->abandoned())
        onError(info);
}

struct JpegReading {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    JpegProgress progress{};
    std::vector<uint8_t> row;

    explicit JpegReading(RowSink &sink)
    {
        info.err = jpeg_std_error(&failure.manager);
        failure.manager.error_exit = onError;
        failure.manager.output_message = onMessage;
        progress.manager.progress_monitor = onProgress;
        progress.sink = &sink;
    }
    // Safe on a structure libjpeg never created: it has no memory then.
    ~JpegReading() { jpeg_destroy_decompress(&info); }
};

// The smallest scale of M/8 whose rows are no smaller than the sink wants.
void chooseScale(jpeg_decompress_struct &info, PictureSize wanted)
{
    info.scale_denom = 8;
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
        info.scale_num = eighths;
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= wanted.cx && info.output_height >= wanted.cy)
            return;
    }
}

// Adobe's CMYK, stored inverted as nearly every such file is.
void cmykToRgba(uint8_t *pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned k = pixels[3];
        pixels[0] = uint8_t(pixels[0] * k / 255);
        pixels[1] = uint8_t(pixels[1] * k / 255);
        pixels[2] = uint8_t(pixels[2] * k / 255);
        pixels[3] = 255;
    }
}

// No object with a destructor may live here past the setjmp: libjpeg's
// longjmp would skip it. The buffers belong to the caller's JpegReading.
bool decodeRows(JpegReading &reading, FILE *file, RowSink &sink)
{
    jpeg_decompress_struct &info = reading.info;
    if (setjmp(reading.failure.jump))
        return false;
    jpeg_create_decompress(&info);
    info.progress = &reading.progress.manager;
    info.mem->max_memory_to_use = largestBuffers;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const PictureSize original{info.image_width, info.image_height};
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    chooseScale(info, sink.wanted(original));
    if (!sink.begin(original, {info.output_width, info.output_height}) || sink.abandoned())
        return false;
    reading.row.resize(size_t(info.output_width) * 4);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {reading.row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        if (cmyk)
            cmykToRgba(reading.row.data(), info.output_width);
        if (!sink.row(reading.row.data()))
            return false;
    }
    return true;
}

} // namespace

bool readJpeg(FILE *file, RowSink &sink)
{
    JpegReading reading(sink);
    return decodeRows(reading, file, sink);
}
