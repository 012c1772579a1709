#pragma once

// H.264 picture and AAC sound in an MPEG-TS stream written to an open
// AVIOContext, with settings for low latency: no B-frames, one key frame a
// second, every packet written as soon as it is made.
//
// Not thread-safe: one thread opens, encodes and closes.

#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVAudioFifo;
struct AVStream;

struct TsEncoderSettings {
    int fpsNum = 30, fpsDen = 1; // frame rate, e.g. 30000/1001
    int videoKbps = 6000;
    int audioKbps = 160;
    int sampleRate = 48000;
    int channels = 2; // 1 or 2
    std::string serviceName;
};

class TsEncoder {
public:
    explicit TsEncoder(const TsEncoderSettings &settings);
    ~TsEncoder();
    TsEncoder(const TsEncoder &) = delete;
    TsEncoder &operator=(const TsEncoder &) = delete;

    // Opens the encoders for width x height pictures (and sound, when
    // withSound) and writes the stream header into io (which stays the
    // caller's). False with error() set when an encoder or the muxer
    // refuses.
    bool open(AVIOContext *io, int width, int height, bool withSound);

    // Encodes one BGRA picture shown at timeNs (libobs's clock) and writes
    // what comes out. A picture of another size reopens the picture
    // encoder; an odd last column or row is left out. False when writing fails (the receiver went away).
    bool writeVideo(const uint8_t *bgra, int linesize, int width, int height,
                    uint64_t timeNs);
    // Encodes planar float sound (channels planes of frames samples)
    // starting at timeNs. Sound before the first picture, or in a stream
    // opened without sound, is ignored.
    bool writeAudio(const float *const *planes, int frames, uint64_t timeNs);

    // Writes the trailer and frees everything; the io stays open.
    void close();

    const std::string &error() const { return lastError; }

    // Whether the encoders can be opened at all on this system (the
    // libraries have them and they accept the settings); error text on
    // failure.
    static bool usable(const TsEncoderSettings &settings, std::string *why);

private:
    bool openVideo(int width, int height);
    void closeVideo();
    bool openAudio();
    // Encodes frame and writes the packets that come out.
    bool drain(AVCodecContext *encoder, AVStream *stream, AVFrame *frame);
    bool fail(const char *what, int code);

    TsEncoderSettings settings;
    AVFormatContext *muxer = nullptr;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    AVCodecContext *video = nullptr;
    AVCodecContext *audio = nullptr;
    AVFrame *picture = nullptr;
    AVFrame *sound = nullptr;
    AVAudioFifo *soundQueue = nullptr;
    int videoWidth = 0, videoHeight = 0;
    bool started = false;      // the first picture fixed the start time
    uint64_t startNs = 0;
    int64_t lastVideoPts = -1;
    int64_t nextAudioPts = -1; // in samples; -1 until the first sound
    std::string lastError;
};
