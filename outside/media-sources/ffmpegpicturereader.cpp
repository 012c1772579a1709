/*
 * Reads one picture file through FFmpeg into a RowSink. The file reaches FFmpeg through custom
 * read and seek callbacks. The first frame of the best video stream is decoded, but only when its
 * codec is one of the accepted picture codecs. That frame is converted whole to RGBA in memory,
 * and only then are its rows handed to the sink one by one, top row first. The sink's abandoned()
 * is checked in the read callback, in the format layer's interrupt callback and between stages, so
 * an abandoned read stops at the next of these checks. The contexts, packet and frame are held by
 * unique_ptrs with matching closers.
 */
#include "ffmpegpicturereader.h"

#include <algorithm>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace
{

// The AVIO buffer, in bytes. IoCloser frees whatever io->buffer holds at the end, because FFmpeg
// may have replaced the buffer given here.
constexpr int ioBufferSize = 64 * 1024;
// Packets read before the picture's own is given up on.
constexpr int packetsToFindThePicture = 16;

// Picture formats only: probing would take some text files for videos.
bool isPictureCodec(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_BMP:
    case AV_CODEC_ID_WEBP:
    case AV_CODEC_ID_GIF:
    case AV_CODEC_ID_TIFF:
    case AV_CODEC_ID_TARGA:
    case AV_CODEC_ID_PPM:
    case AV_CODEC_ID_PGM:
    case AV_CODEC_ID_PBM:
    case AV_CODEC_ID_PAM:
    case AV_CODEC_ID_PSD:
    case AV_CODEC_ID_QOI:
        return true;
    default:
        return false;
    }
}

struct Input {
    FILE *file;
    RowSink *sink;
};

int readInput(void *opaque, uint8_t *buffer, int size)
{
    auto *input = static_cast<Input *>(opaque);
    // Checked on every read, so an abandoned read also ends inside FFmpeg's probing and demuxing.
    // AVERROR_EXIT makes FFmpeg stop, where a zero byte count would be taken as the file's end.
    if (input->sink->abandoned())
        return AVERROR_EXIT;
    const size_t got = fread(buffer, 1, size_t(size), input->file);
    // fread gives 0 both at the end of the file and on a read error, and both become AVERROR_EOF.
    return got > 0 ? int(got) : AVERROR_EOF;
}

int64_t seekInput(void *opaque, int64_t offset, int whence)
{
    FILE *file = static_cast<Input *>(opaque)->file;
    // AVSEEK_SIZE asks for the size without moving, so the position is saved, the end measured,
    // and the position put back.
    if (whence == AVSEEK_SIZE) {
        const off_t at = ftello(file);
        if (fseeko(file, 0, SEEK_END) != 0)
            return -1;
        const off_t size = ftello(file);
        fseeko(file, at, SEEK_SET);
        return size;
    }
    // FFmpeg may OR AVSEEK_FORCE into whence. Masking it off leaves SEEK_SET, SEEK_CUR or SEEK_END
    // for fseeko.
    if (fseeko(file, offset, whence & ~AVSEEK_FORCE) != 0)
        return -1;
    return ftello(file);
}

int interrupted(void *opaque) { return static_cast<RowSink *>(opaque)->abandoned() ? 1 : 0; }

struct FormatCloser {
    void operator()(AVFormatContext *format) const { avformat_close_input(&format); }
};
struct IoCloser {
    void operator()(AVIOContext *io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext *codec) const { avcodec_free_context(&codec); }
};
struct PacketFreer {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};

// The first picture of the file's first picture stream.
std::unique_ptr<AVFrame, FrameFreer> decodeFirstPicture(AVFormatContext *format, RowSink &sink)
{
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A video stream whose codec is not in isPictureCodec, H.264 for example, gives null, so a
    // video file is not taken as a picture.
    if (index < 0 || !isPictureCodec(format->streams[index]->codecpar->codec_id))
        return nullptr;
    const AVCodecParameters *parameters = format->streams[index]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    std::unique_ptr<AVCodecContext, CodecCloser> codec(avcodec_alloc_context3(decoder));
    if (!decoder || !codec || avcodec_parameters_to_context(codec.get(), parameters) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return nullptr;
    // Packets of other streams are read and dropped. At most packetsToFindThePicture packets are
    // read in all, so a file full of other packets ends the search.
    for (int read = 0; read < packetsToFindThePicture && !sink.abandoned(); ++read) {
        if (av_read_frame(format, packet.get()) < 0)
            break;
        const bool ours = packet->stream_index == index;
        const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        if (sent < 0)
            return nullptr;
        // A decoder that needs more input fails to give a frame here, and the loop reads on.
        if (ours && avcodec_receive_frame(codec.get(), frame.get()) == 0)
            return frame;
    }
    // The null packet drains the decoder, so a frame it still holds comes out, for example when
    // the file ended inside the loop.
    if (sink.abandoned() || avcodec_send_packet(codec.get(), nullptr) < 0 ||
        avcodec_receive_frame(codec.get(), frame.get()) < 0)
        return nullptr;
    return frame;
}

// swscale's vector code writes rows in whole blocks of pixels, past a
// row's end (and so past the buffer's, on the last row) when the width is
// not a multiple of the block: a lossy WebP 8 pixels wide had 32 bytes
// written after the picture. Every row gets room up to the next 16 pixels.
constexpr int rowAlignment = 16 * 4;

// The whole picture as RGBA rows of `stride` bytes (FFmpeg's own limit
// keeps it below 1 GB).
bool convertToRgba(const AVFrame &frame, std::vector<uint8_t> &rgba, int &stride)
{
    SwsContext *converter =
        sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                       frame.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!converter)
        return false;
    // Example: a width of 100 pixels is 400 bytes, which rounds up to the next multiple of 64, 448
    // bytes a row.
    stride = FFALIGN(frame.width * 4, rowAlignment);
    // Multiplied as size_t so that stride times height cannot overflow an int.
    rgba.resize(size_t(stride) * size_t(frame.height));
    uint8_t *target[1] = {rgba.data()};
    const int targetStride[1] = {stride};
    const int rows =
        sws_scale(converter, frame.data, frame.linesize, 0, frame.height, target, targetStride);
    sws_freeContext(converter);
    // Anything short of every row counts as a failed conversion.
    return rows == frame.height;
}

} // namespace

bool readWithFfmpeg(FILE *file, RowSink &sink)
{
    Input input{file, &sink};
    auto *buffer = static_cast<uint8_t *>(av_malloc(ioBufferSize));
    std::unique_ptr<AVIOContext, IoCloser> io(
        buffer ? avio_alloc_context(buffer, ioBufferSize, 0, &input, readInput, nullptr, seekInput)
               : nullptr);
    if (!io) {
        av_free(buffer);
        return false;
    }
    // Stays a raw pointer until avformat_open_input succeeds, because on failure that call frees
    // the context itself. A unique_ptr set up earlier would free it a second time.
    AVFormatContext *opened = avformat_alloc_context();
    if (!opened)
        return false;
    opened->pb = io.get();
    // With AVFMT_FLAG_CUSTOM_IO set, closing the format context leaves pb alone, and pb stays
    // owned by io.
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Lets FFmpeg's blocking format calls ask the sink whether to give up.
    opened->interrupt_callback = {interrupted, &sink};
    if (avformat_open_input(&opened, nullptr, nullptr, nullptr) < 0)
        return false; // freed by avformat_open_input
    // Declared after io, so it is destroyed first, while the AVIO context it reads through still
    // exists.
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);

    std::unique_ptr<AVFrame, FrameFreer> frame = decodeFirstPicture(format.get(), sink);
    // The demuxer is closed once the frame is decoded, so it is not held in memory alongside the
    // RGBA copy.
    format.reset();
    std::vector<uint8_t> rgba;
    int stride = 0;
    if (!frame || sink.abandoned() || !convertToRgba(*frame, rgba, stride))
        return false;
    const PictureSize size{uint32_t(frame->width), uint32_t(frame->height)};
    // Only the RGBA copy is kept while the rows go out.
    frame.reset();
    // A false from begin means the sink refused the picture, and no row is sent.
    if (sink.abandoned() || !sink.begin(size, size))
        return false;
    for (uint32_t y = 0; y < size.cy; ++y) {
        // Row y starts y strides into the buffer. A false from the sink ends the read at once.
        if (!sink.row(rgba.data() + size_t(y) * size_t(stride)))
            return false;
    }
    return true;
}
