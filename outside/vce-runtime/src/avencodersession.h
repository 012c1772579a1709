#pragma once

// One libavcodec encoding session: opens the H.264 or H.265 encoder with
// the settings (VA-API on a render node when it works, libx264/libx265
// otherwise), takes NV12 pictures and gives back coded pictures. Not
// thread-safe: the component's worker thread is its only user.

#include "encodersettings.h"
#include "vaapiframes.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

enum class CodedPicture { IDR, I, P, B };

struct EncodedPacket {
    std::vector<uint8_t> data;
    int64_t sequence = 0; // the sequence number its picture was sent with
    CodedPicture type = CodedPicture::P;
};

// A host NV12 picture: luma plane and interleaved chroma plane.
struct Nv12Picture {
    const uint8_t *planes[2] = {nullptr, nullptr};
    int pitches[2] = {0, 0};
};

class AvEncoderSession {
public:
    AvEncoderSession();
    AvEncoderSession(const AvEncoderSession &) = delete;
    AvEncoderSession &operator=(const AvEncoderSession &) = delete;
    ~AvEncoderSession();

    // Whether libavcodec has the software encoder for the codec (or,
    // withHardware, its VA-API encoder).
    static bool encoderExists(VideoCodec codec, bool withHardware);

    // vaRenderNode: a render node to try VA-API on first; empty for
    // software only. Returns an error text, empty on success.
    std::string open(const EncoderSettings &settings, const std::string &vaRenderNode);
    // Opens again on the same backend (a fresh stream), with new settings.
    std::string reopen(const EncoderSettings &settings);
    void close();
    bool isOpen() const { return codec != nullptr; }

    // E.g. "libx264 (software)" or "h264_vaapi on /dev/dri/renderD128".
    const std::string &backend() const { return backendName; }
    // Why VA-API was not used, when it was tried and failed.
    const std::string &hardwareFailure() const { return vaFailure; }
    // The parameter sets (Annex B), available once open.
    const std::vector<uint8_t> &headers() const { return parameterSets; }

    // Takes the rate-control values of changed settings (bitrates, VBV
    // size, constant QP) for the coming pictures where the library can
    // change them while running (libx264 without HRD signalling: with it,
    // libx264 keeps its VBV); false when it cannot.
    bool updateRate(const EncoderSettings &changed);
    // Whether changed has other rate-control values than the stream runs
    // with.
    bool rateDiffers(const EncoderSettings &changed) const;
    // The settings the stream runs with, with the rate-control values of
    // changed: what a reopen for a new rate takes, so that nothing else of
    // the stream changes with it.
    EncoderSettings withRateOf(const EncoderSettings &changed) const;
    // Whether a picture sent now with this forced type starts a new GOP:
    // the stream's first picture, a forced IDR, or the keyframe interval's
    // turn.
    bool startsKeyframe(ForcedPicture type) const;

    // 0 or a negative AVERROR; the error text in *error.
    int send(const Nv12Picture &picture, int64_t sequence, ForcedPicture type, std::string *error);
    // No more pictures: what is held is finished.
    int sendEnd(std::string *error);
    // 0 with a packet; AVERROR(EAGAIN) when more input is needed first;
    // AVERROR_EOF once drained; other negative codes are failures.
    int receive(EncodedPacket *packet, std::string *error);

private:
    std::string openSoftware();
    std::string openHardware(const std::string &renderNode);
    AVFrame *copyPicture(const Nv12Picture &picture, std::string *error);
    void setForcedIdr(bool idr);

    EncoderSettings settings;
    std::string renderNode;
    AVCodecContext *codec = nullptr;
    AVFrame *lastPicture = nullptr; // for skipped pictures
    AVPacket *packetOut = nullptr;
    VaapiFrames vaapi;
    bool hardware = false;
    bool headersSent = false;
    int picturesSinceKeyframe = 0; // sent since the last IDR picture
    std::string backendName;
    std::string vaFailure;
    std::vector<uint8_t> parameterSets;
};
