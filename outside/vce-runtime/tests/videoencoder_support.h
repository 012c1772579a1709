#pragma once

// An encoder component on a simulated (or real) device for tests, moving
// NV12 pictures to feed it, and FFmpeg's view of the streams it makes.

#include "runtimecontext.h"

#include <vceruntime/amfcomponent.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

struct EncoderRig {
    QTemporaryDir dir;
    int fd = -1;
    amf::AMFInterfacePtr_T<vcert::RuntimeContext> context;
    amf::AMFComponentPtr encoder;
    amf::AMF_RESULT created = amf::AMF_FAIL;

    // deviceText: the simulated render node's text; devicePath instead
    // binds that path (e.g. a character device) when given.
    EncoderRig(const wchar_t *componentId, const std::string &deviceText = "codecs=h264,h265\n",
               const std::string &devicePath = {});
    ~EncoderRig();
    EncoderRig(const EncoderRig &) = delete;
    EncoderRig &operator=(const EncoderRig &) = delete;
};

// Frame index's picture: a gradient with a bright bar moving 8 pixels per
// frame, so that every frame differs. pts = index x duration (30 fps).
constexpr amf::amf_pts FrameDuration = 333333;
amf::AMFSurfacePtr movingPicture(vcert::RuntimeContext *context, int width, int height, int index);

struct Packet {
    std::vector<uint8_t> bytes;
    amf::amf_pts pts = 0;
    amf::amf_pts duration = 0;
    amf::AMFDataPtr data; // for its properties
};

// Polls QueryOutput until a packet comes (true) or another answer than
// AMF_REPEAT (false, the answer in *result), for at most 10 s.
bool queryPacket(amf::AMFComponent *encoder, Packet *packet, amf::AMF_RESULT *result);

// Submits frames 0..count-1 (marking each surface's "FrameIndex" and
// "PTS", forcing types from forced[index] when given), collecting packets
// whenever the input is full, then drains and collects the rest.
std::vector<Packet> encodeFrames(EncoderRig &rig, int width, int height, int count,
                                 const std::vector<amf::amf_int64> &forced = {});

void writeStream(const std::string &path, const std::vector<Packet> &packets);

struct ProbedFrame {
    bool key = false;
    std::string pictType;
};
struct ProbedStream {
    std::string codec, profile;
    int width = 0, height = 0;
    std::vector<ProbedFrame> frames; // display order
};
ProbedStream probeStream(const std::string &path);
// What "ffmpeg -v error -i path -f null -" prints (empty: decodes cleanly).
std::string decodeErrors(const std::string &path);

amf::amf_int64 intProperty(amf::AMFPropertyStorage *storage, const wchar_t *name);
