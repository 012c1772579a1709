#include "mediafile.h"

#include "framerotator.h"
#include "timelinescan.h"

extern "C" {
#include <libavutil/avstring.h>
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

// Protocols an input may use, nested ones included: files and streams
// from the network. Those that read the program's own descriptors (pipe:)
// or wrap other addresses (concat:, subfile:, cache:, crypto:, ...) are
// left out: through them a named pipe or a device would be opened and read
// with waits that no interrupt reaches.
constexpr const char *allowedProtocols =
    "file,http,https,httpproxy,tls,tcp,udp,rtp,rtsp,rtmp,rtmps,rtmpt,rtmpe,rtmpte,srt,hls,data";

// The path FFmpeg reads for a local address ("file:" + path is the path).
std::string localPath(const std::string &path)
{
    const char *rest = path.c_str();
    av_strstart(rest, "file:", &rest);
    return rest;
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

    // A named pipe is waited for here and read through "pipe:"; a device
    // or socket would be read with waits nothing cuts short.
    std::string url = path;
    struct stat info {};
    if (stat(localPath(path).c_str(), &info) == 0) {
        if (S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode)) {
            error = "not a media file (a device or a socket)";
            return false;
        }
        if (S_ISFIFO(info.st_mode)) {
            if (!waitForFifoWriter(localPath(path), error))
                return false;
            url = "pipe:" + std::to_string(fifo);
        }
    }

    AVDictionary *protocols = nullptr;
    av_dict_set(&protocols, "protocol_whitelist", fifo >= 0 ? "pipe" : allowedProtocols, 0);
    const int rc = avformat_open_input(&format, url.c_str(), nullptr, &protocols);
    av_dict_free(&protocols);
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
    if (file->format->start_time != AV_NOPTS_VALUE)
        file->startNs = file->format->start_time * 1000;
    if (file->format->duration != AV_NOPTS_VALUE && file->format->duration > 0)
        file->duration = file->format->duration * 1000;

    file->hwDecode = options.hwDecode;
    file->decoderThreads = options.decoderThreads;
    if (!file->openStream(AVMEDIA_TYPE_VIDEO, file->video, error) ||
        !file->openStream(AVMEDIA_TYPE_AUDIO, file->audio, error))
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
    if (file->timestampsJump)
        file->measureTimeline(options.path);
    return file;
}

bool MediaFile::openStream(AVMediaType type, Stream &s, std::string &error)
{
    const AVCodec *decoder = nullptr;
    const int index = av_find_best_stream(format, type, -1, -1, &decoder, 0);
    if (index < 0 || !decoder)
        return true; // no such stream: not an error
    AVStream *stream = format->streams[index];
    if (type == AVMEDIA_TYPE_VIDEO &&
        (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return true; // cover art is not a video

    s.decoder = decoder;
    s.stream = stream;
    if (!openDecoder(s, error))
        return false;
    s.index = index;
    if (type == AVMEDIA_TYPE_VIDEO) {
        size_t size = 0;
        const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix && size >= 9 * sizeof(int32_t))
            rotation = FrameRotator::clockwiseDegrees(reinterpret_cast<const int32_t *>(matrix));
    }
    return true;
}

bool MediaFile::openDecoder(Stream &s, std::string &error)
{
    avcodec_free_context(&s.codec);
    AVCodecContext *ctx = avcodec_alloc_context3(s.decoder);
    if (!ctx) {
        error = "out of memory";
        return false;
    }
    s.codec = ctx;
    int rc = avcodec_parameters_to_context(ctx, s.stream->codecpar);
    if (rc < 0) {
        error = "unusable codec parameters (" + errorText(rc) + ")";
        return false;
    }
    ctx->pkt_timebase = s.stream->time_base;
    // More threads than this only cost memory and start-up time (a
    // thousand never get a picture out).
    ctx->thread_count = std::clamp(decoderThreads, 0, maxDecoderThreads);
    ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;

    const AVMediaType type = s.stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && hwDecode) {
        if (!hwDevice)
            hwDevice = openHardwareDevice();
        if (hwDevice) {
            ctx->hw_device_ctx = av_buffer_ref(hwDevice);
            ctx->get_format = pickHardwareFormat;
        }
    }

    rc = avcodec_open2(ctx, s.decoder, nullptr);
    if (rc < 0) {
        error = std::string("cannot open the ") + av_get_media_type_string(type) + " decoder " +
                s.decoder->name + " (" + errorText(rc) + ")";
        return false;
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

    // A picture the decoder patched up (lost slices hidden from its
    // neighbours) comes out without an error. Pictures before the first
    // keyframe after a seek lack their references by nature.
    s.sawKeyframe = s.sawKeyframe || frame->key_frame;
    if (s.sawKeyframe && (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)))
        noteDamage(AVERROR_INVALIDDATA);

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
            if (rc == AVERROR_EOF && !durationExact && readFromStart) {
                // Read through once: the timeline's end is the truth.
                duration = readEndNs;
                durationExact = true;
            }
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

        if (firstPacketPos < 0 && packet->pos >= 0)
            firstPacketPos = packet->pos;
        Stream *target = packet->stream_index == video.index   ? &video
                         : packet->stream_index == audio.index ? &audio
                                                               : nullptr;
        if (target && timestampsJump)
            bridgeTimestampJump(*target);
        if (target == &video && readFromStart && (packet->flags & AV_PKT_FLAG_KEY))
            noteKeyframe();
        for (const Stream *s : {&video, &audio}) {
            const int64_t ts =
                packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (s->codec && packet->stream_index == s->index && ts != AV_NOPTS_VALUE)
                readEndNs = std::max(readEndNs,
                                     toNs(ts + std::max<int64_t>(0, packet->duration),
                                          s->stream->time_base) -
                                         startNs);
        }
        if (readFromStart)
            indexedToNs = std::max(indexedToNs, readEndNs);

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

// A jump in the timestamps of a stream that allows them is taken out:
// the timeline carries on where it was.
void MediaFile::bridgeTimestampJump(const Stream &s)
{
    const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (ts == AV_NOPTS_VALUE)
        return;
    const AVRational base = s.stream->time_base;
    bridge.bridge(toNs(ts, base));
    // Said once per file: a file looped all day (or one whose timestamps
    // jump at every packet) would say it on every pass.
    if (bridge.jumped() && !reportedJump) {
        reportedJump = true;
        blog(LOG_INFO, "[media] '%s': timestamps jump (by %.1f s first); playing on", name.c_str(),
             double(bridge.jumpNs()) / 1e9);
    }
    if (bridge.shift()) {
        const int64_t shift = av_rescale_q(bridge.shift(), AVRational{1, 1000000000}, base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += shift;
    }
}

// The duration FFmpeg estimates for such files goes wrong at a jump in the
// timestamps; a local file is read through quickly for the truth. A file
// too large to read in the time allowed keeps the estimate (cut to a size
// and bit rate's worth when a jump back wrapped it around) until the first
// pass has read it all.
void MediaFile::measureTimeline(const std::string &url)
{
    constexpr int64_t scanBudgetNs = 400000000;
    constexpr int64_t implausibleNs = int64_t(12) * 3600 * 1000000000;
    struct stat info {
    };
    if (stat(localPath(url).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        std::vector<int> streams;
        for (const Stream *s : {&video, &audio})
            if (s->codec)
                streams.push_back(s->index);
        const int64_t scanned = TimelineScan::playingTime(url, streams, scanBudgetNs, abandon);
        if (scanned > 0) {
            duration = scanned;
            durationExact = true;
            return;
        }
    }
    durationExact = false;
    if (duration > implausibleNs) {
        const int64_t size = format->pb ? avio_size(format->pb) : -1;
        duration = size > 0 && format->bit_rate > 0
                       ? av_rescale(size * 8, 1000000000, format->bit_rate)
                       : 0;
    }
}

// The file ended well before the time its header gives: it was cut short
// (a copy that did not finish, or a file shortened while it played).
bool MediaFile::noteEndOfInput()
{
    constexpr int64_t toleranceNs = 1000000000;
    if (!durationExact || duration <= 0 || readEndNs <= 0 ||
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
    bridge.reset();
    deadline = os_gettime_ns() + uint64_t(std::max<int64_t>(0, readTimeoutNs));
    const bool fromStart = targetNs <= 0;
    readFromStart = fromStart;
    const int rc = fromStart ? rewind() : seekNear(targetNs);
    deadline = UINT64_MAX;
    bool decoding = true;
    for (Stream *s : {&video, &audio}) {
        if (!s->codec)
            continue;
        // A decoder flushed still holds what it learnt from the stream's
        // start (sound decoders skip their priming samples only there):
        // the start gets fresh decoders.
        std::string error;
        if (!fromStart)
            avcodec_flush_buffers(s->codec);
        else if (!openDecoder(*s, error)) {
            blog(LOG_WARNING, "[media] '%s': %s", name.c_str(), error.c_str());
            decoding = false;
        }
        s->drained = false;
        s->sawKeyframe = false;
        s->nextPtsNs = std::max<int64_t>(0, targetNs);
    }
    inputEnded = false;
    return rc >= 0 && decoding;
}

bool MediaFile::seekable() const
{
    return format->pb && (format->pb->seekable & AVIO_SEEKABLE_NORMAL);
}

bool MediaFile::readFromAnyByte() const
{
    const int flags = format->iformat->flags;
    return (flags & AVFMT_TS_DISCONT) && !(flags & AVFMT_NO_BYTE_SEEK);
}

// One keyframe a second at most, and a day's worth: a stream that never
// ends (a live one) does not grow the list for ever.
void MediaFile::noteKeyframe()
{
    constexpr int64_t spacingNs = 1000000000;
    constexpr size_t maxKeyframes = 86400;
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (!readFromAnyByte() || packet->pos < 0 || pts == AV_NOPTS_VALUE ||
        keyframes.size() >= maxKeyframes)
        return;
    const AVRational base = video.stream->time_base;
    const int64_t ptsNs = toNs(pts, base) - startNs;
    if (!keyframes.empty() && ptsNs < keyframes.back().ptsNs + spacingNs)
        return;
    keyframes.push_back({ptsNs, packet->pos, bridge.shift(), toNs(dts, base)});
}

// A search by time in a stream without an index lands between keyframes
// (nothing decodes until the next one) and, where the timestamps jump, in
// the wrong part. The keyframe before the target, met while reading from
// the start, is where the picture at the target can be decoded from, with
// the timeline carrying on as it was there. Used when the stream was read
// that far, or the keyframe is near enough to decode from.
bool MediaFile::seekToKeyframe(int64_t targetNs, int &rc)
{
    constexpr int64_t nearNs = 20000000000;
    auto after = std::upper_bound(
        keyframes.begin(), keyframes.end(), targetNs,
        [](int64_t target, const Keyframe &keyframe) { return target < keyframe.ptsNs; });
    if (after == keyframes.begin())
        return false;
    const Keyframe &keyframe = *(after - 1);
    if (indexedToNs < targetNs && targetNs - keyframe.ptsNs > nearNs)
        return false;
    rc = av_seek_frame(format, -1, keyframe.pos, AVSEEK_FLAG_BYTE);
    bridge.resume(keyframe.shiftNs, keyframe.bridgedNs);
    return true;
}

int MediaFile::seekNear(int64_t targetNs)
{
    int rc = 0;
    if (seekToKeyframe(targetNs, rc))
        return rc;
    const int64_t ts = (targetNs + startNs) / 1000; // AV_TIME_BASE units
    return avformat_seek_file(format, -1, INT64_MIN, ts, ts, 0);
}

// Back to where the first pass began. A search by time cannot promise that:
// in a stream whose timestamps jump it finds the wrong part, in a transport
// stream it lands between keyframes, and in an indexed file it lines every
// stream up with the first picture's keyframe, dropping sound that starts
// earlier. Streams that can be read from any byte go back to the first
// packet's byte; indexed files seek the stream that starts first to its
// first timestamp, which puts every stream at or before its own start.
int MediaFile::rewind()
{
    // Before anything was read, the first packet is found from the first byte.
    if (readFromAnyByte())
        return av_seek_frame(format, -1, std::max<int64_t>(firstPacketPos, 0), AVSEEK_FLAG_BYTE);

    const Stream *earliest = nullptr;
    for (const Stream *s : {&video, &audio}) {
        if (!s->codec || s->stream->start_time == AV_NOPTS_VALUE)
            continue;
        if (!earliest ||
            av_compare_ts(s->stream->start_time, s->stream->time_base, earliest->stream->start_time,
                          earliest->stream->time_base) < 0)
            earliest = s;
    }
    if (earliest)
        return av_seek_frame(format, earliest->index, earliest->stream->start_time,
                             AVSEEK_FLAG_BACKWARD);
    return seekNear(0);
}
