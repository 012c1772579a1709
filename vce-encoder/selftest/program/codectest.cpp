/*
 * Runs one codec's encode through the runtime on one device and returns a verdict with a one-line
 * detail. Run creates a context bound to the render node, a converter from BGRA to NV12 and the
 * encoder, then feeds Frames host surfaces through both. The collect lambda is the only place
 * encoder output is read: while submission reports a full queue, and again after draining until
 * end of stream. Its failure text is kept in queryFailure, so the drain loop can stop first and
 * report afterwards. Every failing step returns at once with a message built by Failure.
 */
#include "codectest.h"

#include "base/pluginlog.h"
#include "base/widetext.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace Plugin::AMD {

namespace {

// Integer division: 10,000,000 / 30 gives 333,333, so frame 4 gets pts 1,333,332.
constexpr amf::amf_pts FrameDuration = 10'000'000 / 30; // 100 ns units

} // namespace

CodecTest::CodecTest(amf::AMFFactory *factory, amf::AMFTrace *trace, int renderNodeFd)
    : factory(factory), trace(trace), renderNodeFd(renderNodeFd)
{
}

// The runtime's text for the code is converted to UTF-8 before formatting, since GetResultText
// returns wide text.
std::string CodecTest::Failure(const char *what, amf::AMF_RESULT result) const
{
    return Plugin::Format("%s failed, error %s (code %d).", what,
                          Plugin::ToUtf8(trace->GetResultText(result)).c_str(), int(result));
}

// Assumes a 4-byte-per-pixel plane 0, as allocated in Run; rows step by the plane's pitch, which
// may exceed width times 4. Values wrap in the byte cast: x 250 on frame 1 gives 250 + 8 = 258,
// stored as 2.
void CodecTest::FillFrame(amf::AMFSurface *surface, int index)
{
    // A gradient that moves with the frame index, so every frame differs.
    amf::AMFPlane *plane = surface->GetPlaneAt(0);
    auto *rows = static_cast<uint8_t *>(plane->GetNative());
    for (int y = 0; y < plane->GetHeight(); ++y) {
        uint8_t *pixel = rows + size_t(y) * size_t(plane->GetHPitch());
        for (int x = 0; x < plane->GetWidth(); ++x, pixel += 4) {
            pixel[0] = uint8_t(x + index * 8);
            pixel[1] = uint8_t(y * 2);
            pixel[2] = uint8_t((x + y) / 2);
            pixel[3] = 255;
        }
    }
}

CodecTestResult CodecTest::Run(Codec codec)
{
    using Verdict = CodecTestResult::Verdict;
    amf::AMFContextPtr context;
    amf::AMF_RESULT result = factory->CreateContext(&context);
    if (result != amf::AMF_OK)
        return {Verdict::Failed, Failure("Creating the context", result)};
    // The render node comes from the caller, which opened it for this adapter; components are only
    // created after the context is bound.
    result = context->InitDRM(renderNodeFd);
    if (result != amf::AMF_OK)
        return {Verdict::Failed, Failure("Binding the render node", result)};

    amf::AMFComponentPtr converter;
    result = factory->CreateComponent(context, AMFVideoConverter, &converter);
    if (result != amf::AMF_OK)
        return {Verdict::Failed, Failure("Creating the converter", result)};
    amf::AMFComponentPtr encoder;
    result = factory->CreateComponent(context, CodecToAMF(codec), &encoder);
    // Only a missing encoder component counts as NotSupported; any other failure, including in the
    // converter, is Failed.
    if (result == amf::AMF_NOT_SUPPORTED)
        return {Verdict::NotSupported, "not supported by this device"};
    if (result != amf::AMF_OK)
        return {Verdict::Failed, Failure("Creating the encoder", result)};

    // The converter's output format is set before its Init and matches the NV12 input the encoder
    // is initialised with.
    result = converter->SetProperty(AMF_VIDEO_CONVERTER_OUTPUT_FORMAT,
                                    amf::AMFVariant(int(amf::AMF_SURFACE_NV12)));
    if (result != amf::AMF_OK)
        return {Verdict::Failed, Failure("Setting the converter's output format", result)};
    result = converter->Init(amf::AMF_SURFACE_BGRA, Width, Height);
    if (result != amf::AMF_OK)
        return {Verdict::Failed, Failure("Initializing the converter", result)};
    result = encoder->Init(amf::AMF_SURFACE_NV12, Width, Height);
    if (result != amf::AMF_OK)
        return {Verdict::Failed, Failure("Initializing the encoder", result)};

    int packets = 0;
    size_t bytes = 0;
    std::string queryFailure;
    // One query of the encoder: true when it may be asked again.
    auto collect = [&]() {
        amf::AMFDataPtr data;
        const amf::AMF_RESULT answer = encoder->QueryOutput(&data);
        if (answer == amf::AMF_OK) {
            amf::AMFBufferPtr packet(data);
            if (!packet || packet->GetSize() == 0) {
                queryFailure = "The encoder gave an empty packet.";
                return false;
            }
            ++packets;
            bytes += packet->GetSize();
            return true;
        }
        if (answer == amf::AMF_REPEAT || answer == amf::AMF_NEED_MORE_INPUT) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        }
        // End of stream after draining is the normal stop and leaves queryFailure empty.
        if (answer != amf::AMF_EOF)
            queryFailure = Failure("Querying a packet", answer);
        return false;
    };

    for (int frame = 0; frame < Frames; ++frame) {
        amf::AMFSurfacePtr input;
        result = context->AllocSurface(amf::AMF_MEMORY_HOST, amf::AMF_SURFACE_BGRA, Width,
                                       Height, &input);
        if (result != amf::AMF_OK)
            return {Verdict::Failed, Failure("Allocating a surface", result)};
        FillFrame(input, frame);
        input->SetPts(frame * FrameDuration);
        input->SetDuration(FrameDuration);

        result = converter->SubmitInput(input);
        if (result != amf::AMF_OK)
            return {Verdict::Failed, Failure("Submitting to the converter", result)};
        amf::AMFDataPtr converted;
        // Each frame is converted before the next one is allocated: the loop waits until the
        // converter hands back this frame.
        while ((result = converter->QueryOutput(&converted)) == amf::AMF_REPEAT)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (result != amf::AMF_OK || !converted)
            return {Verdict::Failed, Failure("Querying the converter", result)};

        // With the encoder's input queue full, output is collected to free room and the same
        // surface is submitted again.
        while ((result = encoder->SubmitInput(converted)) == amf::AMF_INPUT_FULL) {
            if (!collect())
                return {Verdict::Failed, queryFailure};
        }
        if (result != amf::AMF_OK)
            return {Verdict::Failed, Failure("Submitting to the encoder", result)};
    }

    result = encoder->Drain();
    if (result != amf::AMF_OK)
        return {Verdict::Failed, Failure("Draining the encoder", result)};
    // Runs until end of stream or a failure; the check below tells which.
    while (collect()) {
    }
    if (!queryFailure.empty())
        return {Verdict::Failed, queryFailure};
    encoder->Terminate();
    converter->Terminate();
    context->Terminate();
    // One packet per frame is required: 5 frames must give exactly 5 packets.
    if (packets != Frames)
        return {Verdict::Failed, Plugin::Format("%d frames gave %d packets.", Frames, packets)};
    return {Verdict::Passed, Plugin::Format("%d frames gave %d packets, %zu bytes.", Frames,
                                            packets, bytes)};
}

} // namespace Plugin::AMD
