/*
 * Writes pictures whose top half is red and bottom half blue, as plain PNG, Adam7-interlaced PNG
 * or baseline JPEG. It builds one row of each colour and hands the encoder the same two rows for
 * every line, so memory stays at two rows whatever the height. writeHalvesPicture opens the file
 * and picks the encoder, and it throws if opening, encoding or closing fails. cachedHalvesPicture
 * names the file after format and size in a folder below the temporary folder, and writes it only
 * when no readable copy is there yet.
 */
#include "testpictures.h"

#include <QDir>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace
{

const uint8_t red[3] = {255, 0, 0};
const uint8_t blue[3] = {0, 0, 255};

// A row holds 3 bytes a pixel, so a row of cx pixels is 3*cx bytes, and each step paints one pixel
// in the given colour.
void fill(std::vector<uint8_t> &row, const uint8_t colour[3])
{
    for (size_t i = 0; i < row.size(); i += 3) {
        row[i] = colour[0];
        row[i + 1] = colour[1];
        row[i + 2] = colour[2];
    }
}

// Only trivially destructible objects past the setjmp (libpng leaves
// through longjmp); the rows belong to the caller.
bool writePngRows(FILE *file, uint32_t cx, uint32_t cy, bool interlaced, std::vector<uint8_t> &top,
                  std::vector<uint8_t> &bottom)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp, which then frees both structs and
    // returns false; a failed allocation of either struct leaves info null and takes the same
    // cleanup path.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX); // beyond 1,000,000 a side
    png_init_io(png, file);
    // Level 1 is zlib's fastest compression, trading file size for writing time on very large
    // pictures.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, cx, cy, 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Interlaced, every pass takes its pixels out of whole rows.
    const int passes = png_set_interlace_handling(png);
    // png_set_interlace_handling returns 7 passes for Adam7 and 1 otherwise, and each pass is fed
    // every row; rows from cy/2 on are blue, so with cy=5 rows 0 and 1 are red and rows 2 to 4
    // blue.
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < cy; ++y)
            png_write_row(png, y < cy / 2 ? top.data() : bottom.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void failJpeg(j_common_ptr info)
{
    // Takes the place of libjpeg's default error exit, which ends the process, with a jump to the
    // buffer kept in client_data, landing in writeJpegRows's setjmp.
    std::longjmp(*static_cast<std::jmp_buf *>(info->client_data), 1);
}

bool writeJpegRows(FILE *file, uint32_t cx, uint32_t cy, std::vector<uint8_t> &top,
                   std::vector<uint8_t> &bottom)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump;
    info.err = jpeg_std_error(&errors);
    errors.error_exit = failJpeg;
    info.client_data = &jump;
    if (setjmp(jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.client_data = &jump;
    jpeg_stdio_dest(&info, file);
    info.image_width = cx;
    info.image_height = cy;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline by the one row it takes, so the loop ends after
    // cy rows, split at cy/2 as in the PNG path.
    while (info.next_scanline < cy) {
        JSAMPROW row[1] = {info.next_scanline < cy / 2 ? top.data() : bottom.data()};
        jpeg_write_scanlines(&info, row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

void writeHalvesPicture(const std::string &path, PictureFormat format, uint32_t cx, uint32_t cy)
{
    std::vector<uint8_t> top(size_t(cx) * 3), bottom(size_t(cx) * 3);
    fill(top, red);
    fill(bottom, blue);
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    const bool written =
        format == PictureFormat::Jpeg
            ? writeJpegRows(file, cx, cy, top, bottom)
            : writePngRows(file, cx, cy, format == PictureFormat::InterlacedPng, top, bottom);
    // The file is closed even when encoding failed, and either failure throws with the same
    // message.
    if (fclose(file) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}

std::string cachedHalvesPicture(PictureFormat format, uint32_t cx, uint32_t cy)
{
    const QString folder = QDir::tempPath() + "/corvane-slideshow-pictures";
    QDir().mkpath(folder);
    // For example 1920 by 1080 interlaced gives halves-1920x1080-interlaced.png, so each size and
    // format is cached under a name of its own.
    const std::string path = folder.toStdString() + "/halves-" + std::to_string(cx) + "x" +
                             std::to_string(cy) +
                             (format == PictureFormat::Jpeg          ? ".jpg"
                              : format == PictureFormat::InterlacedPng ? "-interlaced.png"
                                                                       : ".png");
    // Only finished files ever get this name, through the rename below, so a readable file here is
    // whole and is reused.
    if (access(path.c_str(), R_OK) == 0)
        return path;
    // Made under a name of this process's own and then renamed, so that a
    // test running beside this one never reads half a picture.
    const std::string partial = path + "." + std::to_string(getpid()) + ".partial";
    writeHalvesPicture(partial, format, cx, cy);
    if (rename(partial.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot keep " + path);
    return path;
}
