// What the encoder components say about their properties (ranges,
// enumerations, read-only and no-effect ones), how they check values, the
// parameter sets after Init, and when a component can be created at all.
#include "videoencoder_support.h"

#include "runtimetestsupport.h"
#include "runtimetrace.h"
#include "videoencoderfactory.h"

#include <vceruntime/amfcomponents.h>
#include <vceruntime/amfvideoencoder.h>

#include <gtest/gtest.h>

using namespace amf;

namespace {

// Builds a std::string by casting each wide character to char, for trace labels and for comparing
// names and descriptions with narrow literals; a null pointer gives an empty string.
std::string narrow(const wchar_t *text)
{
    std::string out;
    for (; text && *text; ++text)
        out += char(*text);
    return out;
}

} // namespace

// Each case checks the answer to SetProperty, and that reading the property back gives the new
// value after success and the old value after any refusal.
TEST(VideoEncoderPropertiesTest, SetPropertyChecksRangesAndEnumerations)
{
    struct Case {
        const wchar_t *componentId;
        const wchar_t *name;
        AMFVariant value;
        AMF_RESULT expected;
    };
    // The cases sit on the edges of each check: the bitrate range is 10000 to 100000000, so 9999
    // and 100000001 fail. Level 52 is accepted and 43 is not, because levels are an enumeration
    // rather than a range. A delta QP of -10 passes and -11 fails. 8192x4320 is refused by AVC and
    // taken by HEVC. Extradata is read-only, and an H.265 name on the AVC component is not found.
    const Case cases[] = {
        {AMFVideoEncoderVCE_AVC, AMF_H264_TARGET_BITRATE, AMFVariant(5000000), AMF_OK},
        {AMFVideoEncoderVCE_AVC, AMF_H264_TARGET_BITRATE, AMFVariant(9999), AMF_OUT_OF_RANGE},
        {AMFVideoEncoderVCE_AVC, AMF_H264_TARGET_BITRATE, AMFVariant(100000001), AMF_OUT_OF_RANGE},
        {AMFVideoEncoderVCE_AVC, AMF_H264_PROFILE, AMFVariant(AMF_H264_PROFILE_MAIN), AMF_OK},
        {AMFVideoEncoderVCE_AVC, AMF_H264_PROFILE, AMFVariant(99), AMF_OUT_OF_RANGE},
        {AMFVideoEncoderVCE_AVC, AMF_H264_PROFILE_LEVEL, AMFVariant(52), AMF_OK},
        {AMFVideoEncoderVCE_AVC, AMF_H264_PROFILE_LEVEL, AMFVariant(43), AMF_OUT_OF_RANGE},
        {AMFVideoEncoderVCE_AVC, AMF_H264_B_PICTURES_PATTERN, AMFVariant(4), AMF_OUT_OF_RANGE},
        {AMFVideoEncoderVCE_AVC, AMF_H264_B_PICTURES_DELTA_QP, AMFVariant(-10), AMF_OK},
        {AMFVideoEncoderVCE_AVC, AMF_H264_B_PICTURES_DELTA_QP, AMFVariant(-11), AMF_OUT_OF_RANGE},
        {AMFVideoEncoderVCE_AVC, AMF_H264_QP_I, AMFVariant(52), AMF_OUT_OF_RANGE},
        {AMFVideoEncoderVCE_AVC, AMF_H264_FRAME_SIZE, AMFVariant(AMFConstructSize(8192, 4320)),
         AMF_OUT_OF_RANGE},
        {AMFVideoEncoderVCE_AVC, AMF_H264_EXTRADATA, AMFVariant(1), AMF_ACCESS_DENIED},
        {AMFVideoEncoderVCE_AVC, AMF_H265_TARGET_BITRATE, AMFVariant(5000000), AMF_NOT_FOUND},
        {AMFVideoEncoderHW_HEVC, AMF_H265_PROFILE_LEVEL, AMFVariant(62), AMF_OK},
        {AMFVideoEncoderHW_HEVC, AMF_H265_PROFILE_LEVEL, AMFVariant(63), AMF_OUT_OF_RANGE},
        {AMFVideoEncoderHW_HEVC, AMF_H265_FRAME_SIZE, AMFVariant(AMFConstructSize(8192, 4320)), AMF_OK},
        {AMFVideoEncoderHW_HEVC, AMF_H265_TIER, AMFVariant(AMF_H265_TIER_HIGH), AMF_OK},
        {AMFVideoEncoderHW_HEVC, AMF_H265_INPUT_QUEUE_SIZE, AMFVariant(0), AMF_OUT_OF_RANGE},
        {AMFVideoEncoderHW_HEVC, AMF_H265_MAX_QP_P, AMFVariant(52), AMF_OUT_OF_RANGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(narrow(c.componentId) + " " + narrow(c.name) + " " +
                     std::to_string(c.value.ToInt64()));
        // A fresh rig per case, so a value accepted in one case never becomes the starting value
        // of the next.
        EncoderRig rig(c.componentId);
        AMFVariant before, after;
        // The return value is ignored. Where the property cannot be read, as with extradata before
        // Init, both variants stay default-constructed and still compare equal.
        rig.encoder->GetProperty(c.name, &before);
        EXPECT_EQ(rig.encoder->SetProperty(c.name, c.value), c.expected);
        rig.encoder->GetProperty(c.name, &after);
        // A refused value must leave the property as it was, so the expected value falls back to
        // the one read before.
        const AMFVariant &expectedValue = c.expected == AMF_OK ? c.value : before;
        EXPECT_EQ(after.ToInt64(), expectedValue.ToInt64());
        // The width comparison covers the frame-size cases as well as the integer ones.
        EXPECT_EQ(after.ToSize().width, expectedValue.ToSize().width);
    }
}

TEST(VideoEncoderPropertiesTest, InfoGivesRangesNamedEntriesAndNoEffectNotes)
{
    EncoderRig avc(AMFVideoEncoderVCE_AVC), hevc(AMFVideoEncoderHW_HEVC);
    const AMFPropertyInfo *info = nullptr;

    ASSERT_EQ(avc.encoder->GetPropertyInfo(AMF_H264_TARGET_BITRATE, &info), AMF_OK);
    EXPECT_EQ(info->type, AMF_VARIANT_INT64);
    // These bounds match the out-of-range cases in the test above: 9999 is one below the minimum
    // and 100000001 is one above the maximum.
    EXPECT_EQ(info->minValue.ToInt64(), 10000);
    EXPECT_EQ(info->maxValue.ToInt64(), 100000000);

    struct Levels {
        AMFComponent *encoder;
        const wchar_t *name;
        amf_int64 first, last;
        size_t count;
    };
    // Level values are the level times ten. AVC has 16 entries from 1.0 to 5.2, and HEVC has 13
    // entries from 1.0 to 6.2.
    for (const Levels &l : {Levels{avc.encoder, AMF_H264_PROFILE_LEVEL, 10, 52, 16},
                            Levels{hevc.encoder, AMF_H265_PROFILE_LEVEL, 10, 62, 13}}) {
        ASSERT_EQ(l.encoder->GetPropertyInfo(l.name, &info), AMF_OK);
        ASSERT_NE(info->enumDescription, nullptr);
        size_t count = 0;
        // The enumeration ends at the first entry with a null name, and that entry is not counted.
        while (info->enumDescription[count].name)
            ++count;
        EXPECT_EQ(count, l.count);
        EXPECT_EQ(info->enumDescription[0].value, l.first);
        EXPECT_EQ(info->enumDescription[count - 1].value, l.last);
        // The last entry's name is derived from its value: 52 gives "5.2" and 62 gives "6.2".
        EXPECT_EQ(narrow(info->enumDescription[count - 1].name),
                  std::to_string(l.last / 10) + "." + std::to_string(l.last % 10));
    }

    ASSERT_EQ(avc.encoder->GetPropertyInfo(AMF_H264_RATE_CONTROL_METHOD, &info), AMF_OK);
    EXPECT_EQ(info->enumDescription[0].value, AMF_H264_RATE_CONTROL_METHOD_CONSTANT_QP);
    ASSERT_EQ(hevc.encoder->GetPropertyInfo(AMF_H265_RATE_CONTROL_METHOD, &info), AMF_OK);
    // For HEVC, constant bitrate is the fourth entry (index 3) of the rate-control enumeration.
    EXPECT_EQ(narrow(info->enumDescription[3].name), "Constant Bitrate");
    EXPECT_EQ(info->enumDescription[3].value, AMF_H265_RATE_CONTROL_METHOD_CBR);

    // A property without a counterpart is kept and read back, and says so.
    ASSERT_EQ(avc.encoder->GetPropertyInfo(AMF_H264_MAX_LTR_FRAMES, &info), AMF_OK);
    EXPECT_NE(narrow(info->description).find("no effect in this runtime"), std::string::npos);
    ASSERT_EQ(avc.encoder->GetPropertyInfo(AMF_H264_PEAK_BITRATE, &info), AMF_OK);
    // Peak bitrate has a counterpart, so its description carries no such note.
    EXPECT_EQ(narrow(info->description).find("no effect"), std::string::npos);
}

TEST(VideoEncoderPropertiesTest, ExtraDataHoldsTheParameterSetsAfterInit)
{
    struct Case {
        const wchar_t *componentId;
        const wchar_t *property;
        int firstNalType; // SPS (H.264) or VPS (H.265)
    };
    for (const Case &c : {Case{AMFVideoEncoderVCE_AVC, AMF_H264_EXTRADATA, 7},
                          Case{AMFVideoEncoderHW_HEVC, AMF_H265_EXTRADATA, 32}}) {
        EncoderRig rig(c.componentId);
        AMFVariant value;
        // Before Init there are no parameter sets, so reading the property fails.
        EXPECT_NE(rig.encoder->GetProperty(c.property, &value), AMF_OK);
        ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, 640, 360), AMF_OK);
        ASSERT_EQ(rig.encoder->GetProperty(c.property, &value), AMF_OK);
        // The variant holds an interface; if it is not a buffer, the pointer stays empty and the
        // assertion stops the case.
        AMFBufferPtr buffer{AMFInterfacePtr(value.ToInterface())};
        ASSERT_TRUE(buffer);
        ASSERT_GT(buffer->GetSize(), 8u);
        auto *bytes = static_cast<const uint8_t *>(buffer->GetNative());
        EXPECT_EQ(bytes[2] == 1 ? 3 : bytes[3], 1); // a start code
        // The header byte follows the start code: byte 3 after a three-byte 00 00 01, byte 4 after
        // a four-byte 00 00 00 01.
        int header = bytes[2] == 1 ? bytes[3] : bytes[4];
        // The H.264 type is the low five bits, so 0x67 gives 7. The H.265 type is bits 1 to 6, so
        // 0x40 gives 32.
        int nalType = c.firstNalType == 7 ? (header & 0x1F) : ((header >> 1) & 0x3F);
        EXPECT_EQ(nalType, c.firstNalType);
    }
}

TEST(VideoEncoderCreationTest, ComponentsExistForTheDevicesCodecsOnly)
{
    struct Case {
        const char *deviceText;
        const wchar_t *componentId;
        AMF_RESULT expected;
    };
    // The device text lists the codecs the node offers. An empty list refuses AVC, while an empty
    // text still lets HEVC be created; SVC is refused in every case here.
    const Case cases[] = {
        {"codecs=h264\n", AMFVideoEncoderVCE_AVC, AMF_OK},
        {"codecs=h264\n", AMFVideoEncoderHW_HEVC, AMF_NOT_SUPPORTED},
        {"codecs=h265\n", AMFVideoEncoderHW_HEVC, AMF_OK},
        {"codecs=\n", AMFVideoEncoderVCE_AVC, AMF_NOT_SUPPORTED},
        {"", AMFVideoEncoderHW_HEVC, AMF_OK},
        {"", AMFVideoEncoderVCE_SVC, AMF_NOT_SUPPORTED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.deviceText) + narrow(c.componentId));
        EncoderRig rig(c.componentId, c.deviceText);
        EXPECT_EQ(rig.created, c.expected);
        // A refused creation must also leave the pointer empty.
        EXPECT_EQ(bool(rig.encoder), c.expected == AMF_OK);
    }

    // A context that was never bound to a device cannot create an encoder. Attach adopts the
    // reference that new gives.
    AMFInterfacePtr_T<vcert::RuntimeContext> unbound;
    unbound.Attach(new vcert::RuntimeContext);
    AMFComponentPtr encoder;
    EXPECT_EQ(vcert::createVideoEncoder(unbound, AMFVideoEncoderVCE_AVC, &encoder),
              AMF_NOT_INITIALIZED);
}

TEST(VideoEncoderCreationTest, TraceNamesTheBackendAndARealDeviceWithoutVaFallsBack)
{
    RecordingWriter writer;
    vcert::RuntimeTrace &trace = vcert::RuntimeTrace::instance();
    // Info level lets the backend and fallback messages reach the recording writer.
    trace.SetGlobalLevel(AMF_TRACE_INFO);
    trace.RegisterWriter(L"Recorder", &writer, true);

    struct Case {
        const char *devicePath; // null: a simulated device
        bool vaTried;
    };
    // A null path selects a simulated device, which never tries VA-API. /dev/null stands as a real
    // device path, where VA-API is tried, warned about and given up.
    for (const Case &c : {Case{nullptr, false}, Case{"/dev/null", true}}) {
        // Only lines written during this case are examined, since the writer keeps every earlier
        // line.
        size_t before = writer.lines().size();
        EncoderRig rig(AMFVideoEncoderVCE_AVC, "codecs=h264\n", c.devicePath ? c.devicePath : "");
        ASSERT_EQ(rig.created, AMF_OK);
        ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, 320, 192), AMF_OK);
        std::vector<std::string> messages;
        for (size_t i = before; i < writer.lines().size(); ++i)
            messages.push_back(narrow(writer.lines()[i].message.c_str()));
        bool named = false, vaWarning = false;
        for (const std::string &m : messages) {
            named |= m.find("H.264 encoder backend: libx264 (software)") != std::string::npos;
            vaWarning |= m.find("VA-API not usable") != std::string::npos;
        }
        EXPECT_TRUE(named);
        EXPECT_EQ(vaWarning, c.vaTried);
        // Software frames after the fallback still become packets.
        AMFSurfacePtr surface = movingPicture(rig.context, 320, 192, 0);
        ASSERT_EQ(rig.encoder->SubmitInput(surface), AMF_OK);
        ASSERT_EQ(rig.encoder->Drain(), AMF_OK);
        Packet packet;
        AMF_RESULT answer = AMF_OK;
        // Even after falling back, the software encoder must turn a single drained frame into a
        // packet.
        EXPECT_TRUE(queryPacket(rig.encoder, &packet, &answer)) << answer;
    }
    // The writer lives on the stack, so it is unregistered before the test returns.
    trace.UnregisterWriter(L"Recorder");
}
