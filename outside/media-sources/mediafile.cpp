#include "mediafile.h"

#include "framerotator.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

#include <util/base.h>
#include <util/platform.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {

constexpr int maxDecoderThreads = 16;

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

AVPixelFormat pickHardwareFormat(AVCodecContext *ctx, const AVPixelFormat *formats)
{
    for (const AVPixelFormat *f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_VAAPI)
            return *f;
    }
    // The decoder cannot use the device for this stream: software it is.
    return avcodec_default_get_format(ctx, formats);
}

// VA-API is tried once per process; a machine without it says so once.
AVBufferRef *openHardwareDevice()
{
    static std::atomic<bool> unavailable{false};
    if (unavailable)
        return nullptr;
    AVBufferRef *device = nullptr;
    const int rc = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI,
                                          nullptr, nullptr, 0);
    if (rc < 0) {
        if (!unavailable.exchange(true))
            blog(LOG_INFO,
                 "[media] VA-API hardware decoding unavailable (%s); "
                 "decoding in software",
                 errorText(rc).c_str());
        return nullptr;
    }
    return device;
}

} // namespace

MediaFile::~MediaFile()
{
    avcodec_free_context(&video.codec);
    avcodec_free_context(&audio.codec);
    av_buffer_unref(&hwDevice);
    av_packet_free(&packet);
    avformat_close_input(&format);
    if (fifo >= 0)
        close(fifo);
}

int MediaFile::interrupted(void *opaque)
{
    const MediaFile *file = static_cast<const MediaFile *>(opaque);
    return file->waitExpired() ? 1 : 0;
}

bool MediaFile::waitExpired() const
{
    if (abandon && abandon->load())
        return true;
    return os_gettime_ns() >= deadline.load();
}

// Opening a named pipe blocks until someone writes to it, beyond the reach
// of FFmpeg's interrupt. It is opened here without blocking and handed over
// once data comes (or the writer has come and gone).
bool MediaFile::waitForFifoWriter(const std::string &path, std::string &error)
{
    fifo = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) {
        error = errorText(AVERROR(errno));
        return false;
    }
    for (;;) {
        pollfd pfd{fifo, POLLIN, 0};
        const int rc = poll(&pfd, 1, 50);
        if (rc > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR)))
            return true;
        if (rc < 0 && errno != EINTR) {
            error = errorText(AVERROR(errno));
            return false;
        }
        if (abandon && abandon->load()) {
            error = "abandoned";
            return false;
        }
        if (waitExpired()) {
            error = "timed out: nothing was written to the pipe";
            return false;
        }
    }
}

bool MediaFile::openInput(const std::string &path, std::string &error)
{
    format = avformat_alloc_context();
    if (!format) {
        error = "out of memory";
        return false;
    }
    format->interrupt_callback.callback = &MediaFile::interrupted;
    format->interrupt_callback.opaque = this;

    std::string url = path;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
        if (!waitForFifoWriter(path, error))
            return false;
        url = "pipe:" + std::to_string(fifo);
    }

    const int rc = avformat_open_input(&format, url.c_str(), nullptr, nullptr);
    if (rc < 0) {
        // On failure FFmpeg has freed the context.
        if (abandon && abandon->load())
            error = "abandoned";
        else if (rc == AVERROR_EXIT)
            error = "timed out while opening";
        else
            error = errorText(rc);
        return false;
    }
    return true;
}

std::unique_ptr<MediaFile> MediaFile::open(const Options &options,
                                           std::string &error)
{
    std::unique_ptr<MediaFile> file(new MediaFile());
    file->name = options.path;
    file->abandon = options.abandon;
    file->readTimeoutNs = options.readTimeoutNs;
    file->deadline = os_gettime_ns() + uint64_t(std::max<int64_t>(0, options.openTimeoutNs));

    if (!file->openInput(options.path, error))
        return nullptr;
    int rc = avformat_find_stream_info(file->format, nullptr);
    if (rc < 0) {
        error = rc == AVERROR_EXIT && !(options.abandon && options.abandon->load())
                    ? std::string("timed out while opening")
                    : "no stream information (" + errorText(rc) + ")";
        return nullptr;
    }
    file->deadline = UINT64_MAX;

    file->timestampsJump = (file->format->iformat->flags & AVFMT_TS_DISCONT) != 0;
    if (file->timestampsJump && file->format->duration != AV_NOPTS_VALUE &&
        file->format->duration > int64_t(12) * 3600 * AV_TIME_BASE) {
        // A jump back in the timestamps makes the estimate wrap around;
        // the size and the bit rate give a truer one.
        const int64_t size = file->format->pb ? avio_size(file->format->pb) : -1;
        file->format->duration =
            size > 0 && file->format->bit_rate > 0
                ? av_rescale(size * 8, AV_TIME_BASE, file->format->bit_rate)
                : AV_NOPTS_VALUE;
    }
    if (file->format->start_time != AV_NOPTS_VALUE)
        file->startNs = file->format->start_time * 1000;
    if (file->format->duration != AV_NOPTS_VALUE && file->format->duration > 0)
        file->duration = file->format->duration * 1000;

    if (!file->openStream(AVMEDIA_TYPE_VIDEO, file->video, options, error) ||
        !file->openStream(AVMEDIA_TYPE_AUDIO, file->audio, options, error))
        return nullptr;
    if (!file->hasVideo() && !file->hasAudio()) {
        error = "no video or audio stream";
        return nullptr;
    }

    file->packet = av_packet_alloc();
    if (!file->packet) {
        error = "out of memory";
        return nullptr;
    }
    return file;
}

bool MediaFile::openStream(AVMediaType type, Stream &s, const Options &options,
                           std::string &error)
{
    const AVCodec *decoder = nullptr;
    const int index = av_find_best_stream(format, type, -1, -1, &decoder, 0);
    if (index < 0 || !decoder)
        return true; // no such stream: not an error
    AVStream *stream = format->streams[index];
    if (type == AVMEDIA_TYPE_VIDEO &&
        (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return true; // cover art is not a video

    AVCodecContext *ctx = avcodec_alloc_context3(decoder);
    if (!ctx) {
        error = "out of memory";
        return false;
    }
    s.codec = ctx;
    int rc = avcodec_parameters_to_context(ctx, stream->codecpar);
    if (rc < 0) {
        error = "unusable codec parameters (" + errorText(rc) + ")";
        return false;
    }
    ctx->pkt_timebase = stream->time_base;
    // More threads than this only cost memory and start-up time (a
    // thousand never get a picture out).
    ctx->thread_count = std::clamp(options.decoderThreads, 0, maxDecoderThreads);
    ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;

    if (type == AVMEDIA_TYPE_VIDEO && options.hwDecode) {
        hwDevice = openHardwareDevice();
        if (hwDevice) {
            ctx->hw_device_ctx = av_buffer_ref(hwDevice);
            ctx->get_format = pickHardwareFormat;
        }
    }

    rc = avcodec_open2(ctx, decoder, nullptr);
    if (rc < 0) {
        error = std::string("cannot open the ") + av_get_media_type_string(type) +
                " decoder " + decoder->name + " (" + errorText(rc) + ")";
        return false;
    }
    s.index = index;
    s.stream = stream;
    if (type == AVMEDIA_TYPE_VIDEO) {
        size_t size = 0;
        const uint8_t *matrix =
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix && size >= 9 * sizeof(int32_t))
            rotation = FrameRotator::clockwiseDegrees(
                reinterpret_cast<const int32_t *>(matrix));
    }
    return true;
}

int64_t MediaFile::toNs(int64_t ts, AVRational base) const
{
    return av_rescale_q(ts, base, AVRational{1, 1000000000});
}

bool MediaFile::receive(Stream &s, DecodedFrame &out)
{
    FramePtr frame(av_frame_alloc());
    const int rc = avcodec_receive_frame(s.codec, frame.get());
    if (rc == AVERROR_EOF) {
        s.drained = true;
        return false;
    }
    if (rc < 0) {
        if (rc != AVERROR(EAGAIN))
            noteDamage(rc);
        // The decoder wants more input (or skipped a damaged picture).
        // After the input ended nothing more will come.
        if (inputEnded)
            s.drained = true;
        return false;
    }

    const bool isVideo = &s == &video;
    if (isVideo && frame->format == AV_PIX_FMT_VAAPI) {
        FramePtr system(av_frame_alloc());
        if (av_hwframe_transfer_data(system.get(), frame.get(), 0) < 0)
            return false;
        av_frame_copy_props(system.get(), frame.get());
        frame = std::move(system);
    }

    const int64_t ts = frame->best_effort_timestamp;
    out.ptsNs = ts == AV_NOPTS_VALUE ? s.nextPtsNs
                                     : toNs(ts, s.stream->time_base) - startNs;
    if (isVideo) {
        int64_t durationNs = 0;
        if (frame->pkt_duration > 0)
            durationNs = toNs(frame->pkt_duration, s.stream->time_base);
        if (durationNs <= 0) {
            AVRational rate = s.stream->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0)
                rate = s.stream->r_frame_rate;
            durationNs = rate.num > 0 && rate.den > 0
                             ? av_rescale(1000000000, rate.den, rate.num)
                             : 40000000;
        }
        out.durationNs = durationNs;
        out.kind = DecodedFrame::Kind::Video;
    } else {
        out.durationNs = frame->sample_rate > 0
                             ? av_rescale(frame->nb_samples, 1000000000,
                                          frame->sample_rate)
                             : 0;
        out.kind = DecodedFrame::Kind::Audio;
    }
    s.nextPtsNs = out.ptsNs + out.durationNs;
    out.frame = std::move(frame);
    reportDamage();
    return true;
}

MediaFile::Result MediaFile::next(DecodedFrame &out)
{
    for (;;) {
        if (video.codec && !video.drained && receive(video, out))
            return Result::Frame;
        if (audio.codec && !audio.drained && receive(audio, out))
            return Result::Frame;
        const bool videoDone = !video.codec || video.drained;
        const bool audioDone = !audio.codec || audio.drained;
        if (videoDone && audioDone)
            return Result::End;
        if (inputEnded)
            continue; // draining what the decoders still hold

        deadline = os_gettime_ns() + uint64_t(std::max<int64_t>(0, readTimeoutNs));
        const int rc = av_read_frame(format, packet);
        deadline = UINT64_MAX;
        if (rc < 0) {
            if (abandon && abandon->load())
                return Result::End;
            const bool ended = rc == AVERROR_EOF && noteEndOfInput();
            // A file that stops early explains the damage at its end.
            reportedDamage = reportedDamage || rc != AVERROR_EOF || ended;
            reportDamage();
            if (rc == AVERROR_EXIT)
                blog(LOG_WARNING,
                     "[media] reading '%s' stopped: no data for %lld ms",
                     name.c_str(), (long long)(readTimeoutNs / 1000000));
            else if (rc != AVERROR_EOF)
                blog(LOG_WARNING, "[media] reading '%s' stopped: %s",
                     name.c_str(), errorText(rc).c_str());
            // Whatever the reason, the decoders give out what they hold.
            inputEnded = true;
            if (video.codec)
                avcodec_send_packet(video.codec, nullptr);
            if (audio.codec)
                avcodec_send_packet(audio.codec, nullptr);
            continue;
        }

        Stream *target = packet->stream_index == video.index   ? &video
                         : packet->stream_index == audio.index ? &audio
                                                               : nullptr;
        if (target && timestampsJump)
            bridgeTimestampJump(*target);
        for (const Stream *s : {&video, &audio}) {
            const int64_t ts =
                packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (s->codec && packet->stream_index == s->index && ts != AV_NOPTS_VALUE)
                readEndNs = std::max(readEndNs,
                                     toNs(ts + std::max<int64_t>(0, packet->duration),
                                          s->stream->time_base) -
                                         startNs);
        }

        if (target) {
            const int sent = avcodec_send_packet(target->codec, packet);
            // Damaged data: the packet is skipped and decoding carries on
            // with the next one that decodes, as players do.
            if (sent < 0 && sent != AVERROR(EAGAIN))
                noteDamage(sent);
        }
        av_packet_unref(packet);
    }
}

// Damage is reported once a picture or sound decodes after it (or at the
// end), so that the last packet of a file cut short, broken only because
// the file ends, does not count as damage.
void MediaFile::noteDamage(int code)
{
    if (!damageCode)
        damageCode = code;
}

void MediaFile::reportDamage()
{
    if (!damageCode || reportedDamage)
        return;
    reportedDamage = true;
    blog(LOG_WARNING,
         "[media] '%s' is damaged (%s); skipping what cannot be decoded",
         name.c_str(), errorText(damageCode).c_str());
}

// A jump in the timestamps of a stream that allows them (a recording
// spliced together, a broadcast's clock reset) would hold the picture for
// the length of the jump, or drop everything up to it: the timeline
// carries on where it was instead.
void MediaFile::bridgeTimestampJump(const Stream &s)
{
    constexpr int64_t jumpAfterNs = 2000000000;
    constexpr int64_t stepNs = 40000000; // about a frame
    const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (ts == AV_NOPTS_VALUE)
        return;
    const AVRational base = s.stream->time_base;
    int64_t ns = toNs(ts, base) + jumpShiftNs;
    if (lastPacketNs != INT64_MIN &&
        (ns > lastPacketNs + jumpAfterNs || ns < lastPacketNs - jumpAfterNs)) {
        const int64_t shift = lastPacketNs + stepNs - ns;
        blog(LOG_INFO, "[media] '%s': timestamps jump by %.1f s; playing on",
             name.c_str(), double(-shift) / 1e9);
        jumpShiftNs += shift;
        ns += shift;
        // The duration counted the gap of a jump forwards.
        if (shift < 0 && duration > 0)
            duration = std::max<int64_t>(0, duration + shift);
    }
    lastPacketNs = ns;
    if (jumpShiftNs) {
        const int64_t shift = av_rescale_q(jumpShiftNs, AVRational{1, 1000000000}, base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += shift;
    }
}

// The file ended well before the time its header gives: it was cut short
// (a copy that did not finish, or a file shortened while it played).
bool MediaFile::noteEndOfInput()
{
    constexpr int64_t toleranceNs = 1000000000;
    if (duration <= 0 || readEndNs <= 0 ||
        readEndNs + toleranceNs + duration / 50 >= duration)
        return false;
    if (reportedCut)
        return true;
    reportedCut = true;
    blog(LOG_WARNING,
         "[media] '%s' is cut short: its data ends at %.1f s of %.1f s",
         name.c_str(), double(readEndNs) / 1e9, double(duration) / 1e9);
    return true;
}

bool MediaFile::seek(int64_t targetNs)
{
    readEndNs = 0;
    jumpShiftNs = 0;
    lastPacketNs = INT64_MIN;
    const int64_t ts = (targetNs + startNs) / 1000; // AV_TIME_BASE units
    deadline = os_gettime_ns() + uint64_t(std::max<int64_t>(0, readTimeoutNs));
    const int rc = avformat_seek_file(format, -1, INT64_MIN, ts, ts, 0);
    deadline = UINT64_MAX;
    for (Stream *s : {&video, &audio}) {
        if (!s->codec)
            continue;
        avcodec_flush_buffers(s->codec);
        s->drained = false;
        s->nextPtsNs = targetNs;
    }
    inputEnded = false;
    return rc >= 0;
}
