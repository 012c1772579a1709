// The encoder components' answers as the pipeline polls them: need more
// input, repeat, input full, end of stream after a drain, a new stream
// after a flush, and the test hooks that make submit or query fail or stall.
#include "videoencoder_support.h"

#include <vceruntime/amfcomponents.h>
#include <vceruntime/amfvideoencoder.h>

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace amf;

namespace {

const int Width = 320, Height = 192;

// Tags the surface with FrameIndex so that packets can be matched to their pictures, and passes
// the SubmitInput answer through unchanged.
AMF_RESULT submitFrame(EncoderRig &rig, int index, int width = Width, int height = Height)
{
    AMFSurfacePtr surface = movingPicture(rig.context, width, height, index);
    surface->SetProperty(L"FrameIndex", AMFVariant(index));
    return rig.encoder->SubmitInput(surface);
}

// Polls past AMF_REPEAT; the first other answer.
AMF_RESULT settledAnswer(AMFComponent *encoder)
{
    Packet packet;
    AMF_RESULT answer = AMF_OK;
    // Any packet that comes is dropped; only whether one came matters here.
    return queryPacket(encoder, &packet, &answer) ? AMF_OK : answer;
}

// Accepts only a four-byte start code at offset 0. For example, 00 00 00 01 67 passes for type 7
// with h264 set.
bool startsWithNal(const std::vector<uint8_t> &bytes, int nalType, bool h264)
{
    if (bytes.size() < 5 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 1)
        return false;
    return (h264 ? (bytes[4] & 0x1F) : ((bytes[4] >> 1) & 0x3F)) == nalType;
}

} // namespace

TEST(VideoEncoderProtocolTest, AnswersFollowWhatTheEncoderHolds)
{
    EncoderRig rig(AMFVideoEncoderVCE_AVC);
    ASSERT_EQ(rig.created, AMF_OK);
    AMFData *none = nullptr;
    // Before Init, both submitting and querying answer AMF_NOT_INITIALIZED.
    EXPECT_EQ(submitFrame(rig, 0), AMF_NOT_INITIALIZED);
    EXPECT_EQ(rig.encoder->QueryOutput(&none), AMF_NOT_INITIALIZED);

    // Three B-pictures between references: the first pictures stay in the
    // encoder until later ones come.
    ASSERT_EQ(rig.encoder->SetProperty(AMF_H264_B_PICTURES_PATTERN, AMFVariant(3)), AMF_OK);
    ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, Width, Height), AMF_OK);
    // With nothing submitted yet, there is nothing in work, so the answer is need-more-input
    // rather than repeat.
    EXPECT_EQ(rig.encoder->QueryOutput(&none), AMF_NEED_MORE_INPUT);
    ASSERT_EQ(submitFrame(rig, 0), AMF_OK);
    EXPECT_EQ(settledAnswer(rig.encoder), AMF_NEED_MORE_INPUT);

    int submitted = 1, collected = 0;
    Packet packet;
    AMF_RESULT answer = AMF_OK;
    // Frames 1 to 11 are submitted, making 12 in all.
    while (submitted < 12) {
        ASSERT_EQ(submitFrame(rig, submitted), AMF_OK);
        ++submitted;
    }
    ASSERT_EQ(rig.encoder->Drain(), AMF_OK);
    // After Drain, input is refused with end of stream. That frame is not counted, so exactly the
    // 12 earlier frames must come out.
    EXPECT_EQ(submitFrame(rig, submitted), AMF_EOF);
    // queryPacket keeps polling until an answer other than a packet arrives; after a drain that
    // answer must be end of stream.
    while (queryPacket(rig.encoder, &packet, &answer))
        ++collected;
    EXPECT_EQ(answer, AMF_EOF);
    EXPECT_EQ(collected, submitted);
    // End of stream is repeated on later queries rather than turning into need-more-input.
    EXPECT_EQ(rig.encoder->QueryOutput(&none), AMF_EOF);

    // After a flush the component takes input again and starts a new
    // stream: parameter sets and an IDR first.
    ASSERT_EQ(rig.encoder->Flush(), AMF_OK);
    ASSERT_EQ(submitFrame(rig, 0), AMF_OK);
    ASSERT_EQ(rig.encoder->Drain(), AMF_OK);
    ASSERT_TRUE(queryPacket(rig.encoder, &packet, &answer)) << answer;
    // The new stream's first packet must open with an SPS (type 7).
    EXPECT_TRUE(startsWithNal(packet.bytes, 7, true));
    EXPECT_EQ(intProperty(packet.data, AMF_H264_OUTPUT_DATA_TYPE), AMF_H264_OUTPUT_DATA_TYPE_IDR);
    // Only one frame was given, so end of stream follows its packet.
    EXPECT_EQ(settledAnswer(rig.encoder), AMF_EOF);
}

// The three pictures are still being encoded, so the answer is repeat rather than need-more-input.
// This depends on the worker being slower than the three submits.
TEST(VideoEncoderProtocolTest, QueryAnswersRepeatWhileSubmittedPicturesAreInWork)
{
    // Pictures this large take the worker many milliseconds each.
    EncoderRig rig(AMFVideoEncoderVCE_AVC);
    ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, 4096, 2304), AMF_OK);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(submitFrame(rig, i, 4096, 2304), AMF_OK);
    AMFData *none = nullptr;
    EXPECT_EQ(rig.encoder->QueryOutput(&none), AMF_REPEAT);
}

TEST(VideoEncoderProtocolTest, FullInputQueueAnswersInputFullUntilPacketsAreCollected)
{
    struct Case {
        const wchar_t *componentId;
        const char *environment; // VCE_STANDIN_INPUT_QUEUE, null: unset
        amf_int64 hevcQueueProperty;
        size_t capacity;
    };
    // Capacities: AVC takes 16 by default, the environment variable lowers this to 2, and HEVC
    // takes its input-queue property (3). A zero property value means the property is left unset.
    const Case cases[] = {
        {AMFVideoEncoderVCE_AVC, nullptr, 0, 16},
        {AMFVideoEncoderVCE_AVC, "2", 0, 2},
        {AMFVideoEncoderHW_HEVC, nullptr, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.capacity);
        ScopedEnvironment queue("VCE_STANDIN_INPUT_QUEUE", c.environment);
        EncoderRig rig(c.componentId);
        if (c.hevcQueueProperty)
            ASSERT_EQ(rig.encoder->SetProperty(AMF_H265_INPUT_QUEUE_SIZE,
                                               AMFVariant(c.hevcQueueProperty)), AMF_OK);
        ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, Width, Height), AMF_OK);
        size_t accepted = 0;
        AMF_RESULT res = AMF_OK;
        // The limit of 200 ends the loop if no refusal ever comes; the loop stops at the first
        // answer other than AMF_OK.
        while (accepted < 200 && (res = submitFrame(rig, int(accepted))) == AMF_OK)
            ++accepted;
        ASSERT_EQ(res, AMF_INPUT_FULL);
        // At least the capacity, not exactly: the worker may take pictures off the queue while the
        // loop is still submitting.
        EXPECT_GE(accepted, c.capacity);

        // Once the encoder has taken input (a packet, or all of it held),
        // there is room again.
        AMF_RESULT settled = settledAnswer(rig.encoder);
        EXPECT_TRUE(settled == AMF_OK || settled == AMF_NEED_MORE_INPUT) << settled;
        // Room may appear only once the worker moves on, so the test retries every millisecond for
        // up to five seconds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((res = submitFrame(rig, int(accepted))) == AMF_INPUT_FULL &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(res, AMF_OK);
    }
}

TEST(VideoEncoderProtocolTest, FaultHooksFailOrStallAfterTheirCount)
{
    struct Case {
        const char *variable;
        const char *count;
        int submitsBeforeFailure; // -1: every submit of 10 is taken
        int packetsBeforeTrouble;  // -1: all 10 come, then the end of stream
        AMF_RESULT troubleAnswer;
    };
    // After 3, submit 3 and every later one fail, and all 3 taken frames come out before end of
    // stream. With a count of 2 on query, two packets arrive, then either AMF_FAIL or an endless
    // repeat.
    const Case cases[] = {
        {"VCE_STANDIN_FAIL_SUBMIT_AFTER", "3", 3, -1, AMF_OK},
        {"VCE_STANDIN_FAIL_QUERY_AFTER", "2", -1, 2, AMF_FAIL},
        {"VCE_STANDIN_STALL_QUERY_AFTER", "2", -1, 2, AMF_REPEAT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        EncoderRig rig(AMFVideoEncoderVCE_AVC);
        {
            ScopedEnvironment hook(c.variable, c.count); // read at Init only
            ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, Width, Height), AMF_OK);
        }
        int taken = 0;
        for (int i = 0; i < 10; ++i) {
            AMF_RESULT res = submitFrame(rig, i);
            // The submit hook fails every submit from the counted index onward, not only the first
            // one.
            if (c.submitsBeforeFailure >= 0 && i >= c.submitsBeforeFailure)
                EXPECT_EQ(res, AMF_FAIL) << i;
            else
                EXPECT_EQ(res, AMF_OK) << i;
            taken += res == AMF_OK;
        }
        ASSERT_EQ(rig.encoder->Drain(), AMF_OK);
        int packets = 0;
        Packet packet;
        AMF_RESULT answer = AMF_OK;
        // The deadline ends the stall case, where every answer stays AMF_REPEAT, so answer holds
        // AMF_REPEAT when time runs out.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        while (std::chrono::steady_clock::now() < deadline) {
            AMFData *data = nullptr;
            answer = rig.encoder->QueryOutput(&data);
            if (answer == AMF_OK) {
                // The packet is not kept, so its reference is released at once.
                data->Release();
                ++packets;
            } else if (answer != AMF_REPEAT) {
                // Anything other than a packet or repeat, such as end of stream or failure, ends
                // the polling.
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (c.packetsBeforeTrouble < 0) {
            EXPECT_EQ(packets, taken);
            EXPECT_EQ(answer, AMF_EOF);
        } else {
            EXPECT_EQ(packets, c.packetsBeforeTrouble);
            EXPECT_EQ(answer, c.troubleAnswer);
        }
    }
}
