/*
 * Encodes BGRA pictures with libx264 and planar float sound with AAC into an MPEG-TS stream
 * written to an AVIOContext that the caller provides. open calls close first, then builds the
 * muxer, the encoders and their streams and writes the header. writeVideo converts each picture to
 * NV12 and stamps it from its time since the first picture, while writeAudio places samples
 * against that same start and buffers them until a whole encoder frame is ready. drain sends each
 * frame, writes every packet it yields and shifts the timestamps by a fixed offset; close writes
 * the trailer and frees everything, and the destructor calls it too.
 */
#include "tsencoder.h"

#include "bgraconvert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kVideoEncoder = "libx264";
constexpr const char *kAudioEncoder = "aac";
// Added to every pts and dts in drain.
constexpr int64_t kStartOffsetMs = 100;

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Position of timeNs after startNs in units of rateDen / rateNum seconds.
int64_t ticksSince(uint64_t startNs, uint64_t timeNs, int rateNum, int rateDen = 1)
{
    const double seconds = (double(timeNs) - double(startNs)) / 1e9;
    // Rounded to the nearest tick, and negative for times before startNs; 0.5 s at 30000/1001 is
    // 14.985, which rounds to 15, and 0.5 s at 48000 is 24000.
    return llround(seconds * rateNum / rateDen);
}

AVCodecContext *makeVideoEncoder(const TsEncoderSettings &settings, int width,
                                 int height, std::string *why)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(kVideoEncoder);
    if (!codec) {
        *why = std::string("no ") + kVideoEncoder + " encoder in this FFmpeg";
        return nullptr;
    }
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_NV12;
    // One tick per frame, so a picture's pts counts frames since the start.
    context->time_base = {settings.fpsDen, settings.fpsNum};
    context->framerate = {settings.fpsNum, settings.fpsDen};
    // A key frame a second.
    context->gop_size = std::max(1, int(std::lround(double(settings.fpsNum) / settings.fpsDen)));
    // With no B-frames the encoder does not hold pictures back for reordering.
    context->max_b_frames = 0;
    context->bit_rate = int64_t(settings.videoKbps) * 1000;
    context->rc_max_rate = context->bit_rate;
    // The peak rate equals the target, with a buffer that holds one second of it.
    context->rc_buffer_size = int(context->bit_rate);
    context->colorspace = AVCOL_SPC_BT709;
    context->color_primaries = AVCOL_PRI_BT709;
    context->color_trc = AVCOL_TRC_BT709;
    context->color_range = AVCOL_RANGE_MPEG;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", "superfast", 0);
    av_dict_set(&options, "tune", "zerolatency", 0);
    // avcodec_open2 consumes the options it recognises, and whatever is left in the dictionary is
    // freed next.
    const int result = avcodec_open2(context, codec, &options);
    av_dict_free(&options);
    if (result < 0) {
        *why = std::string(kVideoEncoder) + " refused to start: " + errorText(result);
        // Freeing sets context to null, so the function returns null with why filled in.
        avcodec_free_context(&context);
    }
    return context;
}

AVCodecContext *makeAudioEncoder(const TsEncoderSettings &settings, std::string *why)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(kAudioEncoder);
    if (!codec) {
        *why = std::string("no ") + kAudioEncoder + " encoder in this FFmpeg";
        return nullptr;
    }
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = settings.sampleRate;
    av_channel_layout_default(&context->ch_layout, settings.channels);
    context->bit_rate = int64_t(settings.audioKbps) * 1000;
    context->time_base = {1, settings.sampleRate};
    const int result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        *why = std::string(kAudioEncoder) + " refused to start: " + errorText(result);
        avcodec_free_context(&context);
    }
    return context;
}

// Ends a picture with the delimiter that starts the next one. Receivers
// that cut the stream into pictures at the next picture's start (FFmpeg's
// among them) then hand each picture on as soon as it has come, not a
// frame later.
void appendAccessUnitDelimiter(AVPacket *packet)
{
    static const uint8_t delimiter[] = {0, 0, 0, 1, 9, 0xF0};
    const int size = packet->size;
    // If the packet cannot grow, it is sent without the delimiter.
    if (av_grow_packet(packet, sizeof(delimiter)) == 0)
        std::memcpy(packet->data + size, delimiter, sizeof(delimiter));
}

} // namespace

TsEncoder::TsEncoder(const TsEncoderSettings &settings) : settings(settings) {}

TsEncoder::~TsEncoder()
{
    close();
}

bool TsEncoder::usable(const TsEncoderSettings &settings, std::string *why)
{
    // Opens both encoders at a small size only to find out whether they start, then frees them at
    // once; why names the first one that failed.
    AVCodecContext *video = makeVideoEncoder(settings, 64, 64, why);
    if (!video)
        return false;
    avcodec_free_context(&video);
    AVCodecContext *audio = makeAudioEncoder(settings, why);
    if (!audio)
        return false;
    avcodec_free_context(&audio);
    return true;
}

bool TsEncoder::fail(const char *what, int code)
{
    // Keeps the message in lastError and returns false, so callers can write return fail(...).
    lastError = std::string(what) + ": " + errorText(code);
    return false;
}

bool TsEncoder::open(AVIOContext *io, int width, int height, bool withSound)
{
    // Everything from an earlier open is released first, so calling open again starts over.
    close();
    int result = avformat_alloc_output_context2(&muxer, nullptr, "mpegts", nullptr);
    if (result < 0)
        return fail("no MPEG-TS muxer", result);
    muxer->pb = io;
    // Packets are flushed to io as soon as they are written, and the muxer adds no delay of its
    // own.
    muxer->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    muxer->max_delay = 0;
    if (!settings.serviceName.empty())
        av_dict_set(&muxer->metadata, "service_name", settings.serviceName.c_str(), 0);

    // If either encoder fails, lastError explains why and what was already built stays until the
    // next close or open.
    if (!openVideo(width, height) || (withSound && !openAudio()))
        return false;
    videoStream = avformat_new_stream(muxer, nullptr);
    avcodec_parameters_from_context(videoStream->codecpar, video);
    // The muxer may replace this time base when the header is written; drain rescales to whatever
    // stream->time_base holds at that point.
    videoStream->time_base = video->time_base;
    if (withSound) {
        audioStream = avformat_new_stream(muxer, nullptr);
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
    }
    // With the length in each picture's header, receivers hand a picture
    // on when it has come, not when the next one starts.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "omit_video_pes_length", "0", 0);
    result = avformat_write_header(muxer, &options);
    av_dict_free(&options);
    if (result < 0)
        return fail("the stream header could not be written", result);
    return true;
}

bool TsEncoder::openVideo(int width, int height)
{
    closeVideo();
    video = makeVideoEncoder(settings, width, height, &lastError);
    if (!video)
        return false;
    picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_NV12;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture, 0) < 0)
        return fail("no memory for a picture", AVERROR(ENOMEM));
    videoWidth = width;
    videoHeight = height;
    return true;
}

void TsEncoder::closeVideo()
{
    avcodec_free_context(&video);
    av_frame_free(&picture);
    videoWidth = videoHeight = 0;
}

bool TsEncoder::openAudio()
{
    audio = makeAudioEncoder(settings, &lastError);
    if (!audio)
        return false;
    sound = av_frame_alloc();
    sound->format = AV_SAMPLE_FMT_FLTP;
    sound->sample_rate = settings.sampleRate;
    av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
    sound->nb_samples = audio->frame_size;
    if (av_frame_get_buffer(sound, 0) < 0)
        return fail("no memory for sound", AVERROR(ENOMEM));
    soundQueue = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channels,
                                     audio->frame_size * 4);
    return soundQueue != nullptr;
}

void TsEncoder::close()
{
    if (muxer) {
        // The trailer is written only when a header was set up with a video stream and io reports
        // no error.
        if (videoStream && muxer->pb && muxer->pb->error >= 0)
            av_write_trailer(muxer);
        // The AVIOContext remains the caller's; it is detached before the muxer is freed.
        muxer->pb = nullptr;
        avformat_free_context(muxer);
        muxer = nullptr;
    }
    videoStream = audioStream = nullptr;
    closeVideo();
    avcodec_free_context(&audio);
    av_frame_free(&sound);
    if (soundQueue)
        av_audio_fifo_free(soundQueue);
    soundQueue = nullptr;
    started = false;
    // A value of -1 means nothing has been written yet, so the first picture may take pts 0 and
    // the next sound resyncs.
    lastVideoPts = -1;
    nextAudioPts = -1;
}

bool TsEncoder::drain(AVCodecContext *encoder, AVStream *stream, AVFrame *frame)
{
    // One frame in, then every packet the encoder has ready out, until it reports EAGAIN.
    int result = avcodec_send_frame(encoder, frame);
    if (result < 0)
        return fail("the encoder refused a frame", result);
    AVPacket *packet = av_packet_alloc();
    while ((result = avcodec_receive_packet(encoder, packet)) >= 0) {
        packet->stream_index = stream->index;
        if (encoder == video)
            appendAccessUnitDelimiter(packet);
        // The offset is worked out in the stream's time base after rescaling; in 1/90000 units,
        // 100 ms is 9000.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        // Room for the sound encoder's priming samples, which come before
        // the first picture.
        const int64_t offset = av_rescale_q(kStartOffsetMs, {1, 1000}, stream->time_base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += offset;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += offset;
        result = av_write_frame(muxer, packet);
        av_packet_unref(packet);
        // Stops at the first failed write or io error.
        if (result < 0 || muxer->pb->error < 0)
            break;
    }
    av_packet_free(&packet);
    if (muxer->pb->error < 0)
        return fail("the stream could not be sent", muxer->pb->error);
    // EAGAIN and EOF only mean that the encoder has no more packets for now.
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        return fail("a packet could not be written", result);
    return true;
}

bool TsEncoder::writeVideo(const uint8_t *bgra, int linesize, int width, int height,
                           uint64_t timeNs)
{
    if (!muxer)
        return false;
    // 4:2:0 needs even sides: an odd last column or row is left out.
    const int evenWidth = width & ~1, evenHeight = height & ~1;
    // A picture smaller than 2x2 is skipped and still counts as success.
    if (evenWidth < 2 || evenHeight < 2)
        return true;
    // A new size reopens only the video encoder and refreshes its stream parameters; the muxer and
    // the sound are left as they are.
    if (evenWidth != videoWidth || evenHeight != videoHeight) {
        if (!openVideo(evenWidth, evenHeight))
            return false;
        avcodec_parameters_from_context(videoStream->codecpar, video);
    }
    // The first picture fixes the start time, and sound that arrives earlier is ignored by
    // writeAudio.
    if (!started) {
        started = true;
        startNs = timeNs;
    }
    int64_t pts = ticksSince(startNs, timeNs, settings.fpsNum, settings.fpsDen);
    // Keeps pts strictly increasing: at 30 fps, pictures at 0 ms and 10 ms both round to tick 0,
    // so the second is given 1.
    if (pts <= lastVideoPts)
        pts = lastVideoPts + 1;
    lastVideoPts = pts;

    // The encoder may still hold the previous buffer, so a fresh one is taken if needed.
    if (av_frame_make_writable(picture) < 0)
        return fail("no memory for a picture", AVERROR(ENOMEM));
    bgraToNv12(bgra, linesize, evenWidth, evenHeight, picture->data[0], picture->linesize[0],
               picture->data[1], picture->linesize[1]);
    picture->pts = pts;
    return drain(video, videoStream, picture);
}

bool TsEncoder::writeAudio(const float *const *planes, int frames, uint64_t timeNs)
{
    // Returns false only when no stream is open; skipped sound otherwise counts as success.
    if (!muxer || !audio || !started || frames <= 0)
        return muxer != nullptr;
    const int rate = settings.sampleRate;
    int64_t position = ticksSince(startNs, timeNs, rate);
    int skip = 0;
    if (position < 0) {
        // With position -100 and 480 frames, the first 100 samples are dropped and 380 are queued
        // at 0; if the whole block lies before the start, it is dropped.
        if (-position >= frames)
            return true;
        skip = int(-position);
        position = 0;
    }
    // The pts the next incoming sample would get if it followed the queued samples directly.
    const int64_t queuedEnd = nextAudioPts + av_audio_fifo_size(soundQueue);
    // Sound that jumps by more than 100 ms (a gap in the source, or a
    // clock step) starts again at its own time; smaller differences are
    // taken as jitter and the samples stay back to back.
    if (nextAudioPts < 0 || std::llabs(position - queuedEnd) > rate / 10) {
        av_audio_fifo_reset(soundQueue);
        nextAudioPts = position;
    }
    void *shifted[2];
    for (int channel = 0; channel < settings.channels; ++channel)
        shifted[channel] = const_cast<float *>(planes[channel] + skip);
    if (av_audio_fifo_write(soundQueue, shifted, frames - skip) < frames - skip)
        return fail("no memory for sound", AVERROR(ENOMEM));

    // Each whole encoder frame takes nextAudioPts, which then moves forward by frame_size; any
    // leftover samples wait in the queue for the next call.
    while (av_audio_fifo_size(soundQueue) >= audio->frame_size) {
        if (av_frame_make_writable(sound) < 0)
            return fail("no memory for sound", AVERROR(ENOMEM));
        av_audio_fifo_read(soundQueue, reinterpret_cast<void **>(sound->data),
                           audio->frame_size);
        sound->pts = nextAudioPts;
        nextAudioPts += audio->frame_size;
        if (!drain(audio, audioStream, sound))
            return false;
    }
    return true;
}
