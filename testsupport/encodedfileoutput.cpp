/*
 * Registers a libobs output type whose callbacks write one video encoder's packets to a file
 * through libavformat. When EncodedFileOutput creates an output of that type, libobs calls create,
 * which makes a Writer that the output owns and destroy frees. The class keeps a raw pointer to
 * that Writer for its queries. start opens the file from the encoder's codec, size, frame rate and
 * extra data before capture begins, and encodedPacket passes each packet to write. stop ends
 * capture, waits, and then finish writes the trailer. The Writer's mutex guards its state, since
 * tests read it from their own thread.
 */
#include "encodedfileoutput.h"

#include "childprocess.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <cstring>
#include <mutex>

namespace {

// The same id serves for registration and for obs_output_create.
const char *const TypeId = "corvane_test_encoded_file";

std::string averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

} // namespace

struct EncodedFileOutput::Writer {
    obs_output_t *output = nullptr;
    std::string path;

    mutable std::mutex mutex;
    AVFormatContext *file = nullptr;
    AVStream *stream = nullptr;
    bool finished = false;
    int written = 0;
    bool encoderFailed = false;
    std::string error;

    ~Writer() { finish(); }

    void fail(const std::string &text)
    {
        // Keeps only the first failure; later ones usually follow from it.
        if (error.empty())
            error = text;
    }

    // Opens the file with the encoder's codec, size and extra data.
    bool open(obs_encoder_t *encoder)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const char *codecName = obs_encoder_get_codec(encoder);
        // Looks up libobs's codec name as an FFmpeg descriptor name, e.g. "h264" gives
        // AV_CODEC_ID_H264.
        const AVCodecDescriptor *codec =
            codecName ? avcodec_descriptor_get_by_name(codecName) : nullptr;
        if (!codec) {
            fail(std::string("unknown codec ") + (codecName ? codecName : "(none)"));
            return false;
        }
        // With no format given, the container is chosen from the path's extension.
        int res = avformat_alloc_output_context2(&file, nullptr, nullptr, path.c_str());
        if (res < 0) {
            fail("no container for " + path + ": " + averror(res));
            return false;
        }
        stream = avformat_new_stream(file, nullptr);
        const video_output_info *video = video_output_get_info(obs_encoder_video(encoder));
        // One tick is 1/fps_num s, so at 30000/1001 a frame spans 1001 ticks.
        // avformat_write_header may change this time base, which is why write rescales to
        // stream->time_base at write time.
        stream->time_base = AVRational{1, int(video->fps_num)};
        stream->avg_frame_rate = AVRational{int(video->fps_num), int(video->fps_den)};
        AVCodecParameters *par = stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = codec->id;
        par->width = int(obs_encoder_get_width(encoder));
        par->height = int(obs_encoder_get_height(encoder));
        uint8_t *header = nullptr;
        size_t headerSize = 0;
        if (obs_encoder_get_extra_data(encoder, &header, &headerSize) && headerSize > 0) {
            // The padding must be zeroed for libavcodec, hence av_mallocz. avformat_free_context
            // frees it with the context.
            par->extradata = static_cast<uint8_t *>(
                av_mallocz(headerSize + AV_INPUT_BUFFER_PADDING_SIZE));
            std::memcpy(par->extradata, header, headerSize);
            par->extradata_size = int(headerSize);
        }
        res = avio_open(&file->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (res >= 0)
            res = avformat_write_header(file, nullptr);
        if (res < 0) {
            fail("cannot write " + path + ": " + averror(res));
            // Frees the context and leaves file null, so any later packets are dropped.
            closeFile();
            return false;
        }
        return true;
    }

    void write(const encoder_packet *packet)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Packets arriving before a successful open or after finish are ignored.
        if (!file || finished)
            return;
        AVPacket *out = av_packet_alloc();
        if (av_new_packet(out, int(packet->size)) < 0) {
            fail("out of memory");
            av_packet_free(&out);
            return;
        }
        // The data is copied into a padded packet buffer of the muxer's own, separate from
        // libobs's packet.
        std::memcpy(out->data, packet->data, packet->size);
        // libobs counts timestamps in 1/timebase_den seconds (a frame is
        // timebase_num of them: 1001 at 30000/1001), as its own outputs read
        // them.
        const AVRational from{1, packet->timebase_den};
        // For example, pts 2002 with timebase_den 30000 stays 2002 in a 1/30000 stream, or becomes
        // 6006 if the muxer chose 1/90000.
        out->pts = av_rescale_q(packet->pts, from, stream->time_base);
        out->dts = av_rescale_q(packet->dts, from, stream->time_base);
        out->stream_index = stream->index;
        if (packet->keyframe)
            out->flags |= AV_PKT_FLAG_KEY;
        // The muxer takes the packet's reference and leaves it blank, so av_packet_free then frees
        // only the struct.
        const int res = av_interleaved_write_frame(file, out);
        av_packet_free(&out);
        if (res < 0)
            fail("writing a packet failed: " + averror(res));
        else
            ++written;
    }

    // Writes the trailer once; later packets are dropped.
    bool finish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // finish is idempotent: both stop and the destructor call it, and the second call just
        // repeats the result.
        if (finished)
            return error.empty();
        finished = true;
        if (file) {
            const int res = av_write_trailer(file);
            if (res < 0)
                fail("finishing " + path + " failed: " + averror(res));
        }
        closeFile();
        return error.empty();
    }

    void closeFile()
    {
        if (!file)
            return;
        if (file->pb)
            avio_closep(&file->pb);
        avformat_free_context(file);
        file = nullptr;
        stream = nullptr;
    }
};

namespace {

using Writer = EncodedFileOutput::Writer;

void *create(obs_data_t *settings, obs_output_t *output)
{
    // A missing "path" setting gives an empty path, which open then fails on.
    auto *writer = new Writer;
    writer->output = output;
    writer->path = obs_data_get_string(settings, "path");
    return writer;
}

void destroy(void *data)
{
    delete static_cast<Writer *>(data);
}

bool start(void *data)
{
    auto *writer = static_cast<Writer *>(data);
    // The error is recorded under the lock, because tests may call lastError from another thread.
    if (!obs_output_can_begin_data_capture(writer->output, 0) ||
        !obs_output_initialize_encoders(writer->output, 0)) {
        std::lock_guard<std::mutex> lock(writer->mutex);
        writer->fail("libobs refused to start the encoder");
        return false;
    }
    // Capture is not begun when the file cannot be opened; the reason is already in error.
    if (!writer->open(obs_output_get_video_encoder(writer->output)))
        return false;
    return obs_output_begin_data_capture(writer->output, 0);
}

void stop(void *data, uint64_t)
{
    // Only ends capture; the file is finished later by EncodedFileOutput::stop, after libobs lets
    // the output go.
    obs_output_end_data_capture(static_cast<Writer *>(data)->output);
}

void encodedPacket(void *data, encoder_packet *packet)
{
    auto *writer = static_cast<Writer *>(data);
    if (!packet) {
        // libobs's sign of an encoder error; it stops the output itself.
        std::lock_guard<std::mutex> lock(writer->mutex);
        writer->encoderFailed = true;
        writer->fail("the encoder failed");
        return;
    }
    writer->write(packet);
}

void registerType()
{
    static std::once_flag once;
    // call_once keeps registration to a single time per process, even across many outputs or
    // threads.
    std::call_once(once, [] {
        obs_output_info info = {};
        info.id = TypeId;
        info.flags = OBS_OUTPUT_VIDEO | OBS_OUTPUT_ENCODED;
        info.get_name = [](void *) { return "Encoded file (tests)"; };
        info.create = create;
        info.destroy = destroy;
        info.start = start;
        info.stop = stop;
        info.encoded_packet = encodedPacket;
        obs_register_output(&info);
    });
}

} // namespace

EncodedFileOutput::EncodedFileOutput(const std::string &path, obs_encoder_t *videoEncoder)
{
    registerType();
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "path", path.c_str());
    // If creation fails, handle stays null and every method checks for that.
    handle = obs_output_create(TypeId, "encoded file", settings, nullptr);
    if (!handle)
        return;
    // This is the Writer that the create callback returned.
    writer = static_cast<Writer *>(obs_obj_get_data(handle));
    obs_output_set_video_encoder(handle, videoEncoder);
}

EncodedFileOutput::~EncodedFileOutput()
{
    if (!handle)
        return;
    // An active output is stopped first so the file gets its trailer before release.
    if (obs_output_active(handle))
        stop();
    obs_output_release(handle);
}

bool EncodedFileOutput::start()
{
    return handle && obs_output_start(handle);
}

bool EncodedFileOutput::stop(std::chrono::milliseconds timeout)
{
    if (!handle)
        return false;
    obs_output_stop(handle);
    // Waiting until the output is inactive keeps encodedPacket from still running while finish
    // closes the file.
    const bool stopped = waitUntil([&] { return !obs_output_active(handle); }, timeout);
    // finish is evaluated first, so the file is finished even when the stop timed out.
    return writer->finish() && stopped;
}

int EncodedFileOutput::packets() const
{
    if (!writer)
        return 0;
    std::lock_guard<std::mutex> lock(writer->mutex);
    return writer->written;
}

bool EncodedFileOutput::encoderFailed() const
{
    if (!writer)
        return false;
    std::lock_guard<std::mutex> lock(writer->mutex);
    return writer->encoderFailed;
}

std::string EncodedFileOutput::lastError() const
{
    // writer is also null when obs_output_create failed.
    if (!writer)
        return "the output type is not registered";
    std::lock_guard<std::mutex> lock(writer->mutex);
    return writer->error;
}
