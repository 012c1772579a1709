#pragma once

// One open media file: demuxing and decoding of its first video and first
// audio stream. Frames come out in file order with timestamps in
// nanoseconds from the start of the file.

#include "timestampbridge.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct AVFrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, AVFrameDeleter>;

struct DecodedFrame {
    enum class Kind { Video, Audio } kind = Kind::Video;
    FramePtr frame;
    int64_t ptsNs = 0;      // from the start of the file
    int64_t durationNs = 0; // how long it lasts
};

class MediaFile {
public:
    struct Options {
        std::string path;
        bool hwDecode = false;
        int decoderThreads = 0; // 0: as many as the machine suits
        // Longest wait for the input to open, and for data while reading.
        int64_t openTimeoutNs = 15000000000;
        int64_t readTimeoutNs = 10000000000;
        // Set by the owner when it gives up on the file: whatever waits for
        // input returns at once.
        const std::atomic<bool> *abandon = nullptr;
    };

    // Opens the file and its decoders; on failure returns nullptr and a
    // reason an operator can read.
    static std::unique_ptr<MediaFile> open(const Options &options,
                                           std::string &error);
    ~MediaFile();

    // Fixed once open: the decoders are remade on a rewind, the streams
    // stay.
    bool hasVideo() const { return video.index >= 0; }
    bool hasAudio() const { return audio.index >= 0; }
    // 0 when the file does not say.
    int64_t durationNs() const { return duration; }
    // Clockwise degrees the pictures are to be turned when shown.
    int rotationDegrees() const { return rotation; }

    enum class Result { Frame, End, Error };
    // Decodes until one frame is ready or the file ends. Damaged parts are
    // skipped.
    Result next(DecodedFrame &out);

    // Whatever waits for input returns at once once *abandon is set (the
    // owner calls this while nothing reads the file).
    void setAbandon(const std::atomic<bool> *flag) { abandon = flag; }

    // False for input read as it comes (a named pipe, a stream without
    // ranges): going back reaches no further than what is buffered.
    bool seekable() const;

    // Goes back to targetNs (or the keyframe before it) and clears the
    // decoders. Frames before targetNs still come out; callers skip them.
    // Going back to 0 starts exactly as the first pass did.
    bool seek(int64_t targetNs);

private:
    struct Stream {
        int index = -1;
        AVStream *stream = nullptr;
        const AVCodec *decoder = nullptr;
        AVCodecContext *codec = nullptr; // null: no such stream
        bool drained = false;  // decoder returned EOF
        bool sawKeyframe = false; // since the latest seek
        int64_t nextPtsNs = 0; // for frames without a timestamp
    };

    MediaFile() = default;
    static int interrupted(void *opaque);
    bool openInput(const std::string &path, std::string &error);
    bool waitForFifoWriter(const std::string &path, std::string &error);
    bool waitExpired() const;
    bool openStream(AVMediaType type, Stream &stream, std::string &error);
    bool openDecoder(Stream &stream, std::string &error);
    bool receive(Stream &stream, DecodedFrame &out);
    int rewind();
    int seekNear(int64_t targetNs);
    int64_t toNs(int64_t ts, AVRational base) const;
    // True when the file ended well before its stated duration.
    bool noteEndOfInput();
    void noteDamage(int code);
    void bridgeTimestampJump(const Stream &stream);
    bool readFromAnyByte() const;
    void noteKeyframe();
    bool seekToKeyframe(int64_t targetNs, int &rc);
    void measureTimeline(const std::string &url);
    void reportDamage();

    AVFormatContext *format = nullptr;
    AVPacket *packet = nullptr;
    Stream video;
    Stream audio;
    AVBufferRef *hwDevice = nullptr;
    bool hwDecode = false;
    int decoderThreads = 0;
    bool inputEnded = false;
    int64_t startNs = 0;
    int64_t duration = 0;
    bool durationExact = true; // false: an estimate until read through
    bool readFromStart = true; // this pass began at the start
    int rotation = 0;
    // Formats whose timestamps may jump (MPEG-TS): the jumps are taken out.
    bool timestampsJump = false;
    TimestampBridge bridge;
    int64_t firstPacketPos = -1; // byte where the first packet began
    // Streams without an index (read from any byte): the picture's
    // keyframes met while reading from the start, where a seek goes.
    struct Keyframe {
        int64_t ptsNs;     // as played
        int64_t pos;       // byte where its packet begins
        int64_t shiftNs;   // the bridge's shift there
        int64_t bridgedNs; // and its time on the bridged timeline
    };
    std::vector<Keyframe> keyframes;
    int64_t indexedToNs = 0;     // read from the start up to here
    int damageCode = 0;          // first decoding error
    bool reportedDamage = false; // the log says once that the file is damaged

    // Waiting for input: the deadline of the current wait (os_gettime_ns).
    const std::atomic<bool> *abandon = nullptr;
    std::atomic<uint64_t> deadline{UINT64_MAX};
    int64_t readTimeoutNs = 0;
    int fifo = -1; // a named pipe opened here, read through "pipe:"
    std::string name; // for the log
    int64_t readEndNs = 0;   // end of the latest packet read
    bool reportedCut = false; // the log says once that the file is cut short
    bool reportedJump = false; // and that its timestamps jump
};
