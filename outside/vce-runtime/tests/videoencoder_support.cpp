/*
 * Sets up an encoder component on a device file, feeds it generated NV12 pictures and checks what
 * it produces with FFmpeg's tools. An EncoderRig is built first: it opens the device (writing a
 * simulated node's text into its temporary folder when no path is given), binds a runtime context
 * to it and creates the encoder. encodeFrames then takes pictures from movingPicture, submits them
 * and polls packets through queryPacket, draining at the end. writeStream joins the packets into
 * one file, which probeStream and decodeErrors pass to ffprobe and ffmpeg through runTool.
 */
#include "videoencoder_support.h"

#include "videoencoderfactory.h"

#include "testsupport/childprocess.h"
#include "testsupport/textfiles.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace amf;

// Throws when the device can't be opened or bound, but keeps the encoder's creation result in
// created, so a test can look at a refused component.
EncoderRig::EncoderRig(const wchar_t *componentId, const std::string &deviceText,
                       const std::string &devicePath)
{
    std::string path = devicePath;
    // An empty devicePath means the simulated render node, written into the rig's temporary
    // folder.
    if (path.empty()) {
        path = dir.filePath("renderD128").toStdString();
        writeTextFile(path, deviceText);
    }
    // O_CLOEXEC keeps the descriptor out of the ffprobe and ffmpeg processes started later.
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    context.Attach(new vcert::RuntimeContext);
    if (context->InitDRM(fd) != AMF_OK)
        throw std::runtime_error("cannot bind " + path);
    created = vcert::createVideoEncoder(context, componentId, &encoder);
}

// Teardown runs in reverse order: the encoder first because it was made from the context, and the
// descriptor last because the context was bound to it.
EncoderRig::~EncoderRig()
{
    if (encoder)
        encoder->Terminate();
    encoder.Release();
    context->Terminate();
    context.Release();
    close(fd);
}

AMFSurfacePtr movingPicture(vcert::RuntimeContext *context, int width, int height, int index)
{
    AMFSurfacePtr surface;
    if (context->AllocSurface(AMF_MEMORY_HOST, AMF_SURFACE_NV12, width, height, &surface) != AMF_OK)
        throw std::runtime_error("no surface");
    AMFPlane *luma = surface->GetPlaneAt(0);
    AMFPlane *chroma = surface->GetPlaneAt(1);
    auto *y = static_cast<uint8_t *>(luma->GetNative());
    auto *uv = static_cast<uint8_t *>(chroma->GetNative());
    // The bar starts 8 columns further on each frame and wraps at the width. For example, index 3
    // at width 64 puts it on columns 24 to 39.
    const int bar = (index * 8) % width;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            // The bar is clipped, not wrapped, at the right edge. At width 100, index 11 gives bar
            // 88, so only columns 88 to 99 are bright.
            bool inBar = x >= bar && x < bar + 16;
            // Rows are stepped by the plane's pitch, which can exceed the width. Outside the bar,
            // luma runs from 16 to 215.
            y[row * luma->GetHPitch() + x] = inBar ? 235 : uint8_t(16 + (x + row) % 200);
        }
    // NV12 chroma is half size in both directions, with U and V interleaved at 2x and 2x+1. U
    // spans 64 to 191 and V spans 66 to 192.
    for (int row = 0; row < height / 2; ++row)
        for (int x = 0; x < width / 2; ++x) {
            uv[row * chroma->GetHPitch() + 2 * x] = uint8_t(64 + (x * 2 + index) % 128);
            uv[row * chroma->GetHPitch() + 2 * x + 1] = uint8_t(192 - (row * 2) % 128);
        }
    // For example, index 3 gets pts 999999.
    surface->SetPts(index * FrameDuration);
    surface->SetDuration(FrameDuration);
    return surface;
}

// The wait lasts 10 s from the call. If it runs out, the stored answer is AMF_REPEAT itself.
bool queryPacket(AMFComponent *encoder, Packet *packet, AMF_RESULT *result)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        AMFData *data = nullptr;
        AMF_RESULT res = encoder->QueryOutput(&data);
        if (res == AMF_OK) {
            // The packet takes over the reference QueryOutput handed out, so the same Packet can
            // be reused across calls.
            packet->data.Attach(data);
            AMFBufferPtr buffer{packet->data};
            auto *bytes = static_cast<uint8_t *>(buffer->GetNative());
            packet->bytes.assign(bytes, bytes + buffer->GetSize());
            packet->pts = data->GetPts();
            packet->duration = data->GetDuration();
            return true;
        }
        if (res != AMF_REPEAT || std::chrono::steady_clock::now() > deadline) {
            *result = res;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A forced list of {0, 0, t} forces only frame 2. Entries past count are ignored, and frames past
// the list's end are not forced.
std::vector<Packet> encodeFrames(EncoderRig &rig, int width, int height, int count,
                                 const std::vector<amf_int64> &forced)
{
    std::vector<Packet> packets;
    Packet packet;
    AMF_RESULT answer = AMF_OK;
    for (int i = 0; i < count; ++i) {
        AMFSurfacePtr surface = movingPicture(rig.context, width, height, i);
        surface->SetProperty(L"FrameIndex", AMFVariant(i));
        surface->SetProperty(L"PTS", AMFVariant(i));
        if (size_t(i) < forced.size() && forced[size_t(i)] != 0)
            surface->SetProperty(L"ForcePictureType", AMFVariant(forced[size_t(i)]));
        AMF_RESULT res;
        // When the input is full, one packet is taken out to make room, and the same surface is
        // offered again.
        while ((res = rig.encoder->SubmitInput(surface)) == AMF_INPUT_FULL) {
            if (!queryPacket(rig.encoder, &packet, &answer))
                throw std::runtime_error("input full, no packet: " + std::to_string(answer));
            packets.push_back(packet);
        }
        if (res != AMF_OK)
            throw std::runtime_error("submit answered " + std::to_string(res));
    }
    if (rig.encoder->Drain() != AMF_OK)
        throw std::runtime_error("drain refused");
    // Collection stops at the first answer that isn't a packet. Only AMF_EOF counts as a finished
    // drain, so a 10 s timeout throws too.
    while (queryPacket(rig.encoder, &packet, &answer))
        packets.push_back(packet);
    if (answer != AMF_EOF)
        throw std::runtime_error("drained encoder answered " + std::to_string(answer));
    return packets;
}

// Packets are written back to back with nothing between them, replacing any earlier file.
void writeStream(const std::string &path, const std::vector<Packet> &packets)
{
    std::ofstream out(path, std::ios::binary);
    for (const Packet &p : packets)
        out.write(reinterpret_cast<const char *>(p.bytes.data()), std::streamsize(p.bytes.size()));
}

namespace {

std::string runTool(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &outputPath)
{
    ChildProcess tool(program, arguments, {}, outputPath);
    if (!tool.waitForExit(std::chrono::seconds(60)))
        throw std::runtime_error(program + " did not finish");
    // The tool's output is read back from outputPath, not from a pipe.
    return readTextFile(outputPath);
}

} // namespace

ProbedStream probeStream(const std::string &path)
{
    ProbedStream stream;
    std::istringstream info(runTool(
        "/usr/bin/ffprobe",
        {"-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,profile,width,height", "-of", "default=noprint_wrappers=1", path},
        path + ".stream.txt"));
    for (std::string line; std::getline(info, line);) {
        auto eq = line.find('=');
        // A line without '=' makes key and value the whole line, because npos + 1 wraps to 0. Such
        // a line only matches if it is a bare key name.
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name") stream.codec = value;
        else if (key == "profile") stream.profile = value;
        else if (key == "width") stream.width = std::stoi(value);
        else if (key == "height") stream.height = std::stoi(value);
    }
    std::istringstream frames(runTool("/usr/bin/ffprobe",
                                      {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "frame=key_frame,pict_type", "-of", "csv=p=0", path},
                                      path + ".frames.txt"));
    for (std::string line; std::getline(frames, line);) {
        auto comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        // A line "1,I" becomes a key frame of type "I". Lines without a comma are skipped.
        stream.frames.push_back({line.substr(0, comma) == "1", line.substr(comma + 1)});
    }
    return stream;
}

std::string decodeErrors(const std::string &path)
{
    return runTool("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"},
                   path + ".decode.txt");
}

amf_int64 intProperty(AMFPropertyStorage *storage, const wchar_t *name)
{
    // The result of GetProperty isn't checked: -1 is returned whenever it leaves the value
    // untouched.
    amf_int64 value = -1;
    storage->GetProperty(name, &value);
    return value;
}
