// The H.264 and H.265 encoders' parameters against the runtime stand-in on
// a simulated device: what reaches the component, what comes back, the
// capabilities it describes, the failure texts and the pipeline's hooks.

#include "encoders/encoderh264.h"
#include "encoders/encoderh265.h"
#include "devices/drm.h"
#include "runtime/amf.h"

#include "testsupport/drmfixturetree.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>
#include <obs-avc.h>
#include <obs.h>
#include <vceruntime/amfvideoencoder.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

using namespace Plugin;
using namespace Plugin::AMD;

namespace {

const std::string runtimePath =
    std::string(CORVANE_RUN_DIR) + "/obs-plugins/64bit/vce-standin-runtime.so.1";

// Opens the component and the pipeline's fields to the tests.
template <class Codec> struct Exposed : Codec {
    using Codec::Codec;
    // These accessors return the base pipeline's protected members directly. Tests can then check
    // what actually reached the component and the pipeline's bookkeeping, not only what the public
    // getters report.
    amf::AMFComponent *Component() { return this->encoder; }
    amf::AMFContext *Context() { return this->context; }
    uint64_t BFrameDelay() const { return this->bframeDelay; }
    uint32_t IDRPeriodField() const { return this->idrPeriod; }
    double FrameSeconds() const { return this->frameSeconds; }
    uint32_t Width() const { return this->width; }
    uint32_t Height() const { return this->height; }

    // Reads a property straight from the component, bypassing the codec's conversion. A failed
    // read is recorded as a test failure, and a default-constructed variant is returned instead.
    amf::AMFVariant Raw(const wchar_t *name)
    {
        amf::AMFVariant value;
        EXPECT_EQ(Component()->GetProperty(name, &value), amf::AMF_OK);
        return value;
    }
    // Gives the "<Id: N>" form that the log and failure texts embed after the codec tag. This lets
    // the expected strings in the failure and log tests be built from the live encoder.
    std::string Id() const { return "<Id: " + std::to_string(this->GetUniqueId()) + ">"; }
};
using H264 = Exposed<EncoderH264>;
using H265 = Exposed<EncoderH265>;

// Each test gets a fresh simulated device tree, a freshly loaded runtime and a DRM API over that
// tree. No encoder state or component carries over between tests.
struct CodecParameters : ::testing::Test {
    CodecParameters()
    {
        // The standard cards must exist before the DRM API is built over the tree root. The
        // fixture's adapter names the first of those cards.
        tree.addStandardCards();
        AMF::CreateInstance(runtimePath);
        api = std::make_shared<API::DRM>(tree.root());
    }
    // Teardown runs in reverse order of setup. The API is released first and the runtime instance
    // is destroyed last. Because `tree` is declared before `api`, the tree also outlives the API.
    ~CodecParameters() override
    {
        api.reset();
        AMF::DestroyInstance();
    }

    // Builds either codec with the same NV12, BT709 configuration and the standard adapter. Only
    // the colour-range flag varies, and it is passed as the constructor's seventh argument.
    template <class T> std::unique_ptr<T> make(bool fullRange = false)
    {
        return std::make_unique<T>(api, adapter, false, false, ColorFormat::NV12,
                                   ColorSpace::BT709, fullRange, false, 0);
    }

    // Converts the runtime's wide result text to std::string by narrowing each wchar_t to char.
    // The result matches the expected failure text only while that text is plain ASCII.
    std::string resultText(amf::AMF_RESULT result)
    {
        std::string text;
        for (const wchar_t *c = AMF::GetInstance()->GetTrace()->GetResultText(result); *c; ++c)
            text += char(*c);
        return text;
    }

    // Returns the message of the first std::exception thrown by f, or a fixed marker if nothing
    // was thrown. A call that unexpectedly succeeds then shows up as a readable string mismatch.
    // Exceptions not derived from std::exception still propagate.
    template <class F> std::string failure(F f)
    {
        try {
            f();
        } catch (const std::exception &error) {
            return error.what();
        }
        return "(no failure)";
    }

    DrmFixtureTree tree;
    std::shared_ptr<API::DRM> api;
    // Identifies the first card added by addStandardCards(). Every encoder made by this fixture is
    // bound to that card.
    const API::Adapter adapter{DrmFixtureTree::StandardFirstId, 0,
                               DrmFixtureTree::StandardFirstName};
};

} // namespace

// Construction: usage Transcoding and the colour range reach the component.
TEST_F(CodecParameters, ConstructionSetsUsageAndColourRange)
{
    // Both ranges are run so that a constructor ignoring the flag cannot pass by chance. For each
    // codec, the component's range property must equal the fullRange flag given to make().
    for (bool full : {false, true}) {
        auto h264 = make<H264>(full);
        auto h265 = make<H265>(full);
        EXPECT_EQ(h264->Raw(AMF_H264_FULL_RANGE_COLOR).ToBool(), full);
        EXPECT_EQ(h265->Raw(AMF_H265_NOMINAL_RANGE).ToBool(), full);
        EXPECT_EQ(h264->GetUsage(), Usage::Transcoding);
        EXPECT_EQ(h265->GetUsage(), Usage::Transcoding);
    }
}

// Our enumeration values against the component's, both ways.
TEST_F(CodecParameters, EnumerationsConvertToTheComponentsValues)
{
    auto h264 = make<H264>();
    auto h265 = make<H265>();
    // Each row pairs a setter call with two checks: the raw integer the component holds, and
    // whether the getter maps that raw value back to the same enumerator. The CASE macro turns
    // encoder, setter and value into the row's name for failure output.
    const struct {
        const char *name;
        std::function<void()> set;
        std::function<bool()> readBack;
        std::function<int64_t()> raw;
        int64_t expected;
    } cases[] = {
#define CASE(enc, Set, Get, value, prop, amfValue)                                          \
    {#enc " " #Set " " #value, [&] { enc->Set(value); }, [&] { return enc->Get() == value; }, \
     [&] { return enc->Raw(prop).ToInt64(); }, amfValue}
        CASE(h264, SetUsage, GetUsage, Usage::UltraLowLatency, AMF_H264_USAGE, 1),
        CASE(h265, SetUsage, GetUsage, Usage::Webcam, AMF_H265_USAGE, 3),
        CASE(h264, SetQualityPreset, GetQualityPreset, QualityPreset::Speed,
             AMF_H264_QUALITY_PRESET, 1),
        CASE(h264, SetQualityPreset, GetQualityPreset, QualityPreset::Balanced,
             AMF_H264_QUALITY_PRESET, 0),
        CASE(h264, SetQualityPreset, GetQualityPreset, QualityPreset::Quality,
             AMF_H264_QUALITY_PRESET, 2),
        CASE(h265, SetQualityPreset, GetQualityPreset, QualityPreset::Speed,
             AMF_H265_QUALITY_PRESET, 10),
        CASE(h265, SetQualityPreset, GetQualityPreset, QualityPreset::Balanced,
             AMF_H265_QUALITY_PRESET, 5),
        CASE(h265, SetQualityPreset, GetQualityPreset, QualityPreset::Quality,
             AMF_H265_QUALITY_PRESET, 0),
        CASE(h264, SetRateControlMethod, GetRateControlMethod,
             RateControlMethod::LatencyConstrainedVariableBitrate, AMF_H264_RATE_CONTROL_METHOD, 3),
        CASE(h264, SetRateControlMethod, GetRateControlMethod, RateControlMethod::ConstantBitrate,
             AMF_H264_RATE_CONTROL_METHOD, 1),
        CASE(h264, SetRateControlMethod, GetRateControlMethod,
             RateControlMethod::PeakConstrainedVariableBitrate, AMF_H264_RATE_CONTROL_METHOD, 2),
        CASE(h265, SetRateControlMethod, GetRateControlMethod,
             RateControlMethod::LatencyConstrainedVariableBitrate, AMF_H265_RATE_CONTROL_METHOD, 1),
        CASE(h265, SetRateControlMethod, GetRateControlMethod, RateControlMethod::ConstantBitrate,
             AMF_H265_RATE_CONTROL_METHOD, 3),
        CASE(h264, SetCodingType, GetCodingType, CodingType::CALVC, AMF_H264_CABAC_ENABLE, 2),
        CASE(h264, SetCodingType, GetCodingType, CodingType::CABAC, AMF_H264_CABAC_ENABLE, 1),
        CASE(h265, SetCodingType, GetCodingType, CodingType::CABAC, AMF_H265_CABAC_ENABLE, 1),
        CASE(h264, SetProfile, GetProfile, Profile::ConstrainedHigh, AMF_H264_PROFILE, 257),
        CASE(h265, SetProfile, GetProfile, Profile::Main, AMF_H265_PROFILE, 1),
        CASE(h264, SetPrePassMode, GetPrePassMode, PrePassMode::EnabledAtQuarterScale,
             AMF_H264_RATE_CONTROL_PREANALYSIS_ENABLE, 3),
        CASE(h265, SetPrePassMode, GetPrePassMode, PrePassMode::Enabled,
             AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE, 1),
        CASE(h265, SetTier, GetTier, H265Tier::High, AMF_H265_TIER, 1),
        CASE(h265, SetGOPType, GetGOPType, H265GOPType::Variable, AMF_H265_GOP_TYPE, 1),
#undef CASE
    };
    // Rows run in table order on the same two encoders, so each row overwrites the previous row's
    // value for that property. Each row is checked right after its own set call.
    for (const auto &c : cases) {
        c.set();
        EXPECT_EQ(c.raw(), c.expected) << c.name;
        EXPECT_TRUE(c.readBack()) << c.name;
    }

    // The H.265 pre-pass is a switch: every mode but Disabled turns it on
    // and reads back as Enabled.
    h265->SetPrePassMode(PrePassMode::EnabledAtHalfScale);
    // Setting EnabledAtHalfScale on H.265 stores true in the component. Reading it back yields
    // Enabled rather than the half-scale mode that was requested.
    EXPECT_TRUE(h265->Raw(AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE).ToBool());
    EXPECT_EQ(h265->GetPrePassMode(), PrePassMode::Enabled);
    h265->SetPrePassMode(PrePassMode::Disabled);
    EXPECT_EQ(h265->GetPrePassMode(), PrePassMode::Disabled);

    // Values the codec cannot name.
    const std::function<void()> invalid[] = {
        [&] { h264->SetRateControlMethod(RateControlMethod(9)); },
        [&] { h264->SetUsage(Usage(4)); },
        [&] { h265->SetCodingType(CodingType::CALVC); },
        [&] { h265->SetProfile(Profile::High); },
        [&] { h265->SetTier(H265Tier(2)); },
    };
    // Each of these calls must throw with exactly "Invalid Parameter". This covers out-of-enum
    // casts such as Usage(4), and H.264-only values that H.265 rejects, such as CALVC and the High
    // profile.
    for (const auto &f : invalid)
        EXPECT_EQ(failure(f), "Invalid Parameter");
}

// Numbers, sizes, rates and switches come back as set.
TEST_F(CodecParameters, ValuesRoundTrip)
{
    auto h264 = make<H264>();
    auto h265 = make<H265>();

    // Both codecs are driven through the Encoder base pointer, so every check exercises the
    // codec's override of the shared interface. SCOPED_TRACE tags each failure with the codec
    // name.
    for (Encoder *e : {static_cast<Encoder *>(h264.get()), static_cast<Encoder *>(h265.get())}) {
        SCOPED_TRACE(CodecToString(e->GetCodec()));
        e->SetResolution({1280, 720});
        EXPECT_EQ(e->GetResolution(), Size(1280, 720));
        e->SetAspectRatio({4, 3});
        EXPECT_EQ(e->GetAspectRatio(), Ratio(4, 3));
        e->SetFrameRate({30000, 1001});
        EXPECT_EQ(e->GetFrameRate(), Rate(30000, 1001));
        e->SetMaximumReferenceFrames(3);
        EXPECT_EQ(e->GetMaximumReferenceFrames(), 3u);
        e->SetMaximumLongTermReferenceFrames(2);
        EXPECT_EQ(e->GetMaximumLongTermReferenceFrames(), 2u);
        e->SetTargetBitrate(3500000);
        EXPECT_EQ(e->GetTargetBitrate(), 3500000u);
        e->SetPeakBitrate(7000000);
        EXPECT_EQ(e->GetPeakBitrate(), 7000000u);
        e->SetIFrameQP(18);
        EXPECT_EQ(e->GetIFrameQP(), 18);
        e->SetPFrameQP(25);
        EXPECT_EQ(e->GetPFrameQP(), 25);
        e->SetMaximumAccessUnitSize(400000);
        EXPECT_EQ(e->GetMaximumAccessUnitSize(), 400000u);
        e->SetVBVBufferSize(2500000);
        EXPECT_EQ(e->GetVBVBufferSize(), 2500000u);
        e->SetIDRPeriod(4);
        EXPECT_EQ(e->GetIDRPeriod(), 4u);
        // Each switch is set on and then off, so a setter that only ever stores true fails the
        // second pass. Quarter-pixel gets the opposite value of half-pixel, which catches the two
        // being wired to the same property.
        for (bool on : {true, false}) {
            e->SetVarianceBasedAdaptiveQuantizationEnabled(on);
            EXPECT_EQ(e->IsVarianceBasedAdaptiveQuantizationEnabled(), on);
            e->SetFrameSkippingEnabled(on);
            EXPECT_EQ(e->IsFrameSkippingEnabled(), on);
            e->SetEnforceHRDEnabled(on);
            EXPECT_EQ(e->IsEnforceHRDEnabled(), on);
            e->SetFillerDataEnabled(on);
            EXPECT_EQ(e->IsFillerDataEnabled(), on);
            e->SetGOPAlignmentEnabled(on);
            EXPECT_EQ(e->IsGOPAlignmentEnabled(), on);
            e->SetDeblockingFilterEnabled(on);
            EXPECT_EQ(e->IsDeblockingFilterEnabled(), on);
            e->SetMotionEstimationHalfPixelEnabled(on);
            EXPECT_EQ(e->IsMotionEstimationHalfPixelEnabled(), on);
            e->SetMotionEstimationQuarterPixelEnabled(!on);
            EXPECT_EQ(e->IsMotionEstimationQuarterPixelEnabled(), !on);
        }
    }
    // The stored picture size and rate drive the pipeline.
    EXPECT_EQ(h264->Width(), 1280u);
    EXPECT_EQ(h264->Height(), 720u);
    EXPECT_NEAR(h264->FrameSeconds(), 1001.0 / 30000.0, 1e-12);
    EXPECT_EQ(h265->IDRPeriodField(), 4u);
    // The same SetIDRPeriod(4) lands in different properties for each codec. For H.264 it becomes
    // the IDR period; for H.265 it becomes a count of GOPs per IDR.
    EXPECT_EQ(h264->Raw(AMF_H264_IDR_PERIOD).ToInt64(), 4);
    EXPECT_EQ(h265->Raw(AMF_H265_NUM_GOPS_PER_IDR).ToInt64(), 4);

    // Initial fullness is kept in 64ths.
    const struct {
        double fraction;
        int64_t stored;
        float readBack;
    } fullness[] = {{1.0, 64, 1.0f}, {0.5, 32, 0.5f}, {0.3, 19, 19 / 64.0f}, {0, 0, 0}};
    for (const auto &f : fullness) {
        h264->SetVBVBufferInitialFullness(f.fraction);
        EXPECT_EQ(h264->Raw(AMF_H264_INITIAL_VBV_BUFFER_FULLNESS).ToInt64(), f.stored);
        EXPECT_FLOAT_EQ(h264->GetInitialVBVBufferFullness(), f.readBack);
        h265->SetVBVBufferInitialFullness(f.fraction);
        EXPECT_EQ(h265->Raw(AMF_H265_INITIAL_VBV_BUFFER_FULLNESS).ToInt64(), f.stored);
    }

    // H.264 only.
    h264->SetQPMinimum(10);
    h264->SetQPMaximum(40);
    EXPECT_EQ(h264->GetQPMinimum(), 10);
    EXPECT_EQ(h264->GetQPMaximum(), 40);
    h264->SetBFrameQP(30);
    EXPECT_EQ(h264->GetBFrameQP(), 30);
    h264->SetBFramePattern(2);
    EXPECT_EQ(h264->GetBFramePattern(), 2);
    // Setting the B-frame pattern to 2 also sets the pipeline's B-frame delay to 2. Output timing
    // therefore follows the pattern without a separate call.
    EXPECT_EQ(h264->BFrameDelay(), 2u);
    h264->SetBFrameDeltaQP(-7);
    EXPECT_EQ(h264->GetBFrameDeltaQP(), -7);
    h264->SetBFrameReferenceEnabled(true);
    EXPECT_TRUE(h264->IsBFrameReferenceEnabled());
    h264->SetBFrameReferenceDeltaQP(5);
    EXPECT_EQ(h264->GetBFrameReferenceDeltaQP(), 5);
    h264->SetIntraRefreshNumMBsPerSlot(100);
    EXPECT_EQ(h264->GetIntraRefreshNumMBsPerSlot(), 100u);
    h264->SetIntraRefreshNumOfStripes(3);
    EXPECT_EQ(h264->GetIntraRefreshNumOfStripes(), 3u);
    h264->SetHeaderInsertionSpacing(60);
    EXPECT_EQ(h264->GetHeaderInsertionSpacing(), 60u);
    h264->SetHighMotionQualityBoost(true);
    EXPECT_TRUE(h264->GetHighMotionQualityBoost());

    // H.265 only.
    h265->SetIFrameQPMinimum(5);
    h265->SetIFrameQPMaximum(45);
    h265->SetPFrameQPMinimum(6);
    h265->SetPFrameQPMaximum(44);
    EXPECT_EQ(h265->GetIFrameQPMinimum(), 5);
    EXPECT_EQ(h265->GetIFrameQPMaximum(), 45);
    EXPECT_EQ(h265->GetPFrameQPMinimum(), 6);
    EXPECT_EQ(h265->GetPFrameQPMaximum(), 44);
    h265->SetGOPSize(48);
    h265->SetGOPSizeMin(12);
    h265->SetGOPSizeMax(96);
    EXPECT_EQ(h265->GetGOPSize(), 48u);
    EXPECT_EQ(h265->GetGOPSizeMin(), 12u);
    EXPECT_EQ(h265->GetGOPSizeMax(), 96u);
    h265->SetHeaderInsertionMode(AMF_H265_HEADER_INSERTION_MODE_IDR_ALIGNED);
    // The H.265 header insertion mode getter returns the component's raw number, not an
    // enumerator. That is why the constant set just before is compared as 2u.
    EXPECT_EQ(h265->GetHeaderInsertionMode(), 2u);
    h265->SetInputQueueSize(8);
    EXPECT_EQ(h265->GetInputQueueSize(), 8u);
    h265->SetHighMotionQualityBoost(true);
    EXPECT_TRUE(h265->GetHighMotionQualityBoost());
}

// What the component describes, in our vocabulary.
TEST_F(CodecParameters, CapabilitiesComeFromTheComponentsDescriptions)
{
    auto h264 = make<H264>();
    auto h265 = make<H265>();

    // Capability lists are translated from the component's own descriptions. The expected vectors
    // also fix their order: for quality presets, that is Balanced, Speed, Quality as the component
    // lists them.
    EXPECT_EQ(h264->CapsUsage(), (std::vector<Usage>{Usage::Transcoding, Usage::UltraLowLatency,
                                                     Usage::LowLatency, Usage::Webcam}));
    // In the component's order.
    EXPECT_EQ(h264->CapsQualityPreset(),
              (std::vector<QualityPreset>{QualityPreset::Balanced, QualityPreset::Speed,
                                          QualityPreset::Quality}));
    EXPECT_EQ(h264->CapsRateControlMethod().size(), 4u);
    EXPECT_EQ(h265->CapsRateControlMethod().size(), 4u);
    EXPECT_EQ(h264->CapsCodingType(), (std::vector<CodingType>{CodingType::Automatic,
                                                               CodingType::CABAC,
                                                               CodingType::CALVC}));
    EXPECT_EQ(h264->CapsProfile().size(), 5u);
    EXPECT_EQ(h265->CapsProfile(), std::vector<Profile>{Profile::Main});
    EXPECT_EQ(h264->CapsPrePassMode().size(), 4u);
    EXPECT_EQ(h265->CapsPrePassMode(),
              (std::vector<PrePassMode>{PrePassMode::Disabled, PrePassMode::Enabled}));
    EXPECT_EQ(h265->CapsTier(), (std::vector<H265Tier>{H265Tier::Main, H265Tier::High}));
    EXPECT_EQ(h265->CapsGOPType(),
              (std::vector<H265GOPType>{H265GOPType::Fixed, H265GOPType::Variable}));

    // H.264 lists sixteen levels from 1.0 to 5.2. For H.265, only the top level, 6.2, is checked.
    const std::vector<ProfileLevel> h264Levels = h264->CapsProfileLevel();
    EXPECT_EQ(h264Levels.size(), 16u);
    EXPECT_EQ(h264Levels.front(), ProfileLevel::L10);
    EXPECT_EQ(h264Levels.back(), ProfileLevel::L52);
    EXPECT_EQ(h265->CapsProfileLevel().back(), ProfileLevel::L62);

    using SizeRange = std::pair<Size, Size>;
    // Each range pair is the minimum and maximum the component reports. H.265's maximum
    // resolution, 8192x4352, is larger than H.264's 4096x2304.
    EXPECT_EQ(h264->CapsResolution(), SizeRange({64, 64}, {4096, 2304}));
    EXPECT_EQ(h265->CapsResolution(), SizeRange({64, 64}, {8192, 4352}));
    using Range64 = std::pair<uint64_t, uint64_t>;
    using RangeQP = std::pair<uint8_t, uint8_t>;
    EXPECT_EQ(h264->CapsTargetBitrate(), Range64(10000, 100000000));
    EXPECT_EQ(h265->CapsPeakBitrate(), Range64(10000, 100000000));
    EXPECT_EQ(h264->CapsVBVBufferSize(), Range64(1000, 100000000));
    EXPECT_EQ(h264->CapsMaximumReferenceFrames(), Range64(1, 16));
    EXPECT_EQ(h265->CapsMaximumLongTermReferenceFrames(), Range64(0, 2));
    EXPECT_EQ(h264->CapsIFrameQP(), RangeQP(0, 51));
    EXPECT_EQ(h264->CapsQPMinimum(), RangeQP(0, 51));
    EXPECT_EQ(h264->CapsBFrameQP(), RangeQP(0, 51));
    EXPECT_EQ(h265->CapsPFrameQPMaximum(), RangeQP(0, 51));
    // Unlike the other capabilities, the B-frame pattern capability is a single maximum, 3, not a
    // pair.
    EXPECT_EQ(h264->CapsBFramePattern(), 3);
    EXPECT_EQ(h264->CapsIntraRefreshNumMBsPerSlot(), (std::pair<uint32_t, uint32_t>(0, 36864)));
    EXPECT_EQ(h265->CapsInputQueueSize(), (std::pair<uint32_t, uint32_t>(1, 32)));
}

// A failed set throws a message built from several parts: an "[H264]" tag (H.264 only), the
// encoder Id, the qualified method name, the rejected value and the runtime's result text with its
// numeric code.
TEST_F(CodecParameters, FailuresNameCodecEncoderMemberValueAndError)
{
    auto h264 = make<H264>();
    auto h265 = make<H265>();
    const std::string outOfRange =
        "error " + resultText(amf::AMF_OUT_OF_RANGE) + " (code " +
        std::to_string(int(amf::AMF_OUT_OF_RANGE)) + ")";
    // The Ids are taken once, before the calls. Failed sets must not change them.
    const std::string h264Id = h264->Id(), h265Id = h265->Id();

    const struct {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { h264->SetTargetBitrate(5); },
         "[H264]" + h264Id + " <Plugin::AMD::EncoderH264::SetTargetBitrate> Failed to set to 5, " +
             outOfRange},
        {[&] { h265->SetTargetBitrate(5); },
         h265Id + " <Plugin::AMD::EncoderH265::SetTargetBitrate> Failed to set to 5, " +
             outOfRange},
        {[&] { h264->SetResolution({16, 8}); },
         "[H264]" + h264Id + " <Plugin::AMD::EncoderH264::SetResolution> Failed to set to 16x8, " +
             outOfRange},
        {[&] { h264->SetIFrameQP(52); },
         "[H264]" + h264Id + " <Plugin::AMD::EncoderH264::SetIFrameQP> Failed to set to 52, " +
             outOfRange},
        {[&] { h264->SetVBVBufferInitialFullness(1.5); },
         "[H264]" + h264Id +
             " <Plugin::AMD::EncoderH264::SetVBVBufferInitialFullness> Failed to set to "
             "1.500000 (96), " + outOfRange},
        {[&] { h265->SetInputQueueSize(0); },
         h265Id + " <Plugin::AMD::EncoderH265::SetInputQueueSize> Failed to set mode to 0, " +
             outOfRange},
        {[&] { h264->SetProfileLevel(ProfileLevel::L62); },
         "[H264]" + h264Id + " <Plugin::AMD::EncoderH264::SetProfileLevel> Failed to set to 62, " +
             outOfRange},
    };
    // Every call here is rejected by the component with AMF_OUT_OF_RANGE. The test compares only
    // the formatting of the message, including "16x8" for sizes, "1.500000 (96)" for fullness (1.5
    // × 64) and "mode" in the input-queue text.
    for (const auto &c : cases)
        EXPECT_EQ(failure(c.call), c.message);

    // A bare encoder has no parameters of a codec.
    Encoder bare(Codec::AVC, api, adapter, false, false, ColorFormat::NV12, ColorSpace::BT709,
                 false, false, 0);
    // The plain Encoder has no codec parameters. A codec setter on it throws std::logic_error,
    // while logging its parameters must complete without throwing.
    EXPECT_THROW(bare.SetUsage(Usage::Webcam), std::logic_error);
    bare.LogParameters(); // nothing to log, no failure
}

// The automatic level and levels the hardware does not list.
TEST_F(CodecParameters, ProfileLevelIsPickedFromSizeRateAndTheListedLevels)
{
    auto h264 = make<H264>();
    auto h265 = make<H265>();
    // The same 1920x1080 at 60 fps picks a different level per codec. H.264 stores the raw value
    // 42, while H.265 reads back L41.
    h264->SetProfileLevel(ProfileLevel::Automatic, {1920, 1080}, {60, 1});
    EXPECT_EQ(h264->Raw(AMF_H264_PROFILE_LEVEL).ToInt64(), 42);
    h265->SetProfileLevel(ProfileLevel::Automatic, {1920, 1080}, {60, 1});
    EXPECT_EQ(h265->GetProfileLevel(), ProfileLevel::L41);

    // The stored size and rate.
    h264->SetResolution({1280, 720});
    h264->SetFrameRate({30, 1});
    // Without a size and rate, the automatic level uses the encoder's stored values. Here 1280x720
    // at 30 fps gives L31.
    h264->SetProfileLevel(ProfileLevel::Automatic);
    EXPECT_EQ(h264->GetProfileLevel(), ProfileLevel::L31);

    // 4.0 is not in the automatic table but listed by the component; H.265
    // lists no 2.2: the next listed level is taken.
    h264->SetProfileLevel(ProfileLevel::L40);
    EXPECT_EQ(h264->GetProfileLevel(), ProfileLevel::L40);
    h265->SetProfileLevel(ProfileLevel::L22);
    EXPECT_EQ(h265->GetProfileLevel(), ProfileLevel::L30);
}

TEST_F(CodecParameters, VBVStrictnessSizesTheComponentsBuffer)
{
    auto h264 = make<H264>();
    // Strictness interpolates between the largest buffer (at 0), one second of the target bitrate
    // (at 0.5) and one frame of it (at 1). At 0.75 the result is (4,000,000 + 133,333.3) / 2,
    // which rounds to 2,066,667.
    h264->SetFrameRate({30, 1});
    h264->SetRateControlMethod(RateControlMethod::ConstantBitrate);
    h264->SetTargetBitrate(4000000);
    const struct {
        double strictness;
        int64_t bits;
    } cases[] = {{0, 100000000}, {0.5, 4000000}, {0.75, 2066667}, {1, 133333}};
    for (const auto &c : cases) {
        h264->SetVBVBufferStrictness(c.strictness);
        EXPECT_EQ(h264->Raw(AMF_H264_VBV_BUFFER_SIZE).ToInt64(), c.bits) << c.strictness;
    }
    auto h265 = make<H265>();
    h265->SetFrameRate({60, 1});
    h265->SetRateControlMethod(RateControlMethod::ConstantQP);
    h265->SetVBVBufferStrictness(1);
    // Under ConstantQP the bitrate settings are not used. At full strictness, 50,000,000 / 60 =
    // 833,333 bits goes into the component.
    EXPECT_EQ(h265->GetVBVBufferSize(), 833333u); // half the largest buffer over 60 frames
}

// The decision reaches the surface as "ForcePictureType"; automatic frames
// carry nothing.
TEST_F(CodecParameters, PictureTypesAreSetOnTheSurfaces)
{
    auto h264 = make<H264>();
    auto h265 = make<H265>();
    h264->SetIFramePeriod(4);
    h264->SetPFramePeriod(2);
    h264->SetIDRPeriod(8);
    h264->SetFrameSkippingPeriod(3);
    h264->SetFrameSkippingBehaviour(false);
    // H.265: an IDR every 2 GOPs of 3 frames, forced where I is due.
    h265->SetGOPSize(3);
    h265->SetIDRPeriod(2);
    h265->SetIFramePeriod(2);

    // Each frame gets a fresh 64x64 host surface from the encoder's own context. The lambda
    // collects the type name returned by ApplyPictureType, plus one character per surface: the
    // forced-type digit, or '-' when the property is absent.
    const auto run = [](auto &encoder, int frames) {
        std::vector<std::string> names;
        std::string forced;
        for (int n = 0; n < frames; ++n) {
            amf::AMFSurfacePtr surface;
            EXPECT_EQ(encoder->Context()->AllocSurface(amf::AMF_MEMORY_HOST, amf::AMF_SURFACE_NV12,
                                                       64, 64, &surface),
                      amf::AMF_OK);
            names.push_back(encoder->ApplyPictureType(surface, n));
            amf::AMFVariant value;
            forced += surface->GetProperty(AMF_FORCE_PICTURE_TYPE, &value) == amf::AMF_OK
                          ? char('0' + value.ToInt64())
                          : '-';
        }
        return std::make_pair(names, forced);
    };

    // Frames 0, 3, 6, 9 are skipped: the IDR due on 0 goes to 1, the P due
    // on 6 to 7; 2 P, 4 I, 8 IDR.
    const auto h264Result = run(h264, 10);
    // Frame 5 is the only frame here that is neither skipped nor due for any type, so it is the
    // only '-' and is reported as "Automatic". After frame 9 nothing remains deferred.
    EXPECT_EQ(h264Result.second, "12413-1421");
    EXPECT_EQ(h264Result.first[0], "Skip");
    EXPECT_EQ(h264Result.first[1], "IDR");
    EXPECT_EQ(h264Result.first[5], "Automatic");
    EXPECT_EQ(h264Result.first[7], "P");
    EXPECT_EQ(h264->GetDeferredPictureType(), PictureType::Automatic);

    const auto h265Result = run(h265, 8);
    EXPECT_EQ(h265Result.second, "2-3-3-2-");
}

TEST_F(CodecParameters, PacketsAreClassifiedByTheirOutputType)
{
    auto h264 = make<H264>();
    auto h265 = make<H265>();
    const struct {
        Encoder *encoder;
        const wchar_t *property;
        int64_t type;
        bool keyframe;
        int priority;
    } cases[] = {
        {h264.get(), AMF_H264_OUTPUT_DATA_TYPE, AMF_H264_OUTPUT_DATA_TYPE_IDR, true,
         OBS_NAL_PRIORITY_HIGHEST},
        {h264.get(), AMF_H264_OUTPUT_DATA_TYPE, AMF_H264_OUTPUT_DATA_TYPE_I, false,
         OBS_NAL_PRIORITY_HIGHEST},
        {h264.get(), AMF_H264_OUTPUT_DATA_TYPE, AMF_H264_OUTPUT_DATA_TYPE_P, false,
         OBS_NAL_PRIORITY_HIGH},
        {h264.get(), AMF_H264_OUTPUT_DATA_TYPE, AMF_H264_OUTPUT_DATA_TYPE_B, false,
         OBS_NAL_PRIORITY_DISPOSABLE},
        // A decoder can start at an H.265 IDR: keyframe.
        {h265.get(), AMF_H265_OUTPUT_DATA_TYPE, AMF_H265_OUTPUT_DATA_TYPE_IDR, true,
         OBS_NAL_PRIORITY_HIGHEST},
        {h265.get(), AMF_H265_OUTPUT_DATA_TYPE, AMF_H265_OUTPUT_DATA_TYPE_I, false,
         OBS_NAL_PRIORITY_HIGHEST},
        {h265.get(), AMF_H265_OUTPUT_DATA_TYPE, AMF_H265_OUTPUT_DATA_TYPE_P, false,
         OBS_NAL_PRIORITY_HIGH},
    };
    // Buffers for both codecs come from the H.264 encoder's context. Only the output-type property
    // on each buffer differs between cases.
    auto *context = static_cast<H264 *>(h264.get())->Context();
    for (const auto &c : cases) {
        amf::AMFBufferPtr buffer;
        ASSERT_EQ(context->AllocBuffer(amf::AMF_MEMORY_HOST, 16, &buffer), amf::AMF_OK);
        buffer->SetProperty(c.property, amf::AMFVariant(c.type));
        encoder_packet packet{};
        // The priority is preset to -1, an invalid value. A ClassifyPacket that leaves the
        // priority untouched therefore fails the check instead of matching a zeroed field.
        packet.priority = -1;
        c.encoder->ClassifyPacket(buffer, &packet);
        EXPECT_EQ(packet.keyframe, c.keyframe) << CodecToString(c.encoder->GetCodec()) << c.type;
        EXPECT_EQ(packet.priority, c.priority) << CodecToString(c.encoder->GetCodec()) << c.type;
    }
}

// The pipeline's GetExtraData reads the codec's property: nothing before
// Start, the parameter sets after it.
TEST_F(CodecParameters, ExtraDataHoldsTheParameterSetsOnceStarted)
{
    auto h264 = make<H264>();
    auto h265 = make<H265>();
    const struct {
        Encoder *encoder;
        int firstNalType; // SPS for H.264, VPS for H.265
    } cases[] = {{h264.get(), 7}, {h265.get(), 32}};
    for (const auto &c : cases) {
        SCOPED_TRACE(CodecToString(c.encoder->GetCodec()));
        uint8_t *data = nullptr;
        size_t size = 0;
        // Before Start there is no component output to read, so extra data must be reported as
        // absent.
        EXPECT_FALSE(c.encoder->GetExtraData(&data, &size));

        c.encoder->SetResolution({320, 240});
        c.encoder->SetFrameRate({30, 1});
        c.encoder->Start();
        ASSERT_TRUE(c.encoder->GetExtraData(&data, &size));
        ASSERT_GT(size, 8u);
        // The header byte follows a 3-byte start code when the third byte is 1, and a 4-byte one
        // otherwise. The NAL type is then the low five bits for H.264, or bits 1 to 6 for H.265.
        const size_t start = data[2] == 1 ? 3 : 4; // Annex B start code
        const int nalType = c.encoder->GetCodec() == Codec::HEVC ? (data[start] >> 1) & 0x3f
                                                                  : data[start] & 0x1f;
        EXPECT_EQ(nalType, c.firstNalType);
        // Stop is called on each encoder before the loop moves on, so only one encoder is running
        // at a time.
        c.encoder->Stop();
    }
}

TEST_F(CodecParameters, ParameterLogShowsTheComponentsValues)
{
    auto h264 = make<H264>();
    auto h265 = make<H265>();
    h264->SetProfile(Profile::Main);
    h264->SetProfileLevel(ProfileLevel::L41);
    h264->SetBFramePattern(2);
    h265->SetIDRPeriod(3);
    h265->SetTier(H265Tier::High);

    // Every logged line is expected to carry the "[AMF]" tag, the codec tag and the encoder Id.
    // The prefixes are built from the live Ids, just as in the failure texts.
    const std::string a = "[AMF] [H264]" + h264->Id() + " ";
    const std::string b = "[AMF] [H265]" + h265->Id() + " ";
    {
        LogCapture log;
        h264->LogParameters();
        h265->LogParameters();
        const std::vector<std::string> expected[] = {
            {a + "Encoder Parameters:", a + "    Video API: Linux DRM",
             a + "    Format: NV12 709 Partial", a + "    Profile: Main 4.1",
             a + "    Coding Type: Automatic", a + "      Range: 0 - 51",
             a + "      B-Frame: 22", a + "      Initial Fullness: 100 %",
             a + "      IDR: 30 Frames", a + "    Header Insertion Spacing: 0",
             a + "      Pattern: 2", a + "      Delta QP: 4", a + "      Reference: Disabled",
             a + "    Number of Stripes: 0"},
            {b + "Encoder Parameters:", b + "    Profile: Main 6.2", b + "    Tier: High",
             b + "      Ranges:", b + "        I-Frame: 0 - 51", b + "        P-Frame: 26",
             b + "      IDR: 3 GOPs", b + "      Type: Fixed", b + "      Size Range: 0 - 0",
             b + "  Experimental:", b + "    Input Queue: 16"},
        };
        // The lines in this order (others between them).
        for (const auto &lines : expected) {
            // Each group is searched from the start of the capture. Within a group, each line must
            // appear at or after the previous match, at LOG_INFO. Unrelated lines may sit between
            // them.
            const auto captured = log.lines();
            auto at = captured.begin();
            for (const std::string &line : lines) {
                at = std::find_if(at, captured.end(), [&](const LogCapture::Line &l) {
                    return l.level == LOG_INFO && l.text == line;
                });
                ASSERT_NE(at, captured.end()) << line;
            }
        }
        // H.265 must not log the H.264-only B-frame and intra-refresh sections at all.
        EXPECT_FALSE(log.contains(b + "    B-Frames:"));
        EXPECT_FALSE(log.contains(b + "  Intra-Refresh:"));
    }

    const struct {
        bool quarter, half;
        const char *ending;
    } motion[] = {{false, true, "Half"}, {true, true, "Quarter, Half"}, {true, false, "Quarter"},
                  {false, false, ""}};
    // The four combinations of the two switches are covered. The motion estimation line lists
    // Quarter before Half and ends empty when both are off.
    for (const auto &m : motion) {
        for (Encoder *e : {static_cast<Encoder *>(h264.get()), static_cast<Encoder *>(h265.get())}) {
            e->SetMotionEstimationQuarterPixelEnabled(m.quarter);
            e->SetMotionEstimationHalfPixelEnabled(m.half);
            // A new capture per encoder and combination keeps one encoder's log from satisfying
            // the other's check.
            LogCapture log;
            e->LogParameters();
            const std::string prefix = e == h264.get() ? a : b;
            EXPECT_TRUE(log.contains(LOG_INFO, prefix + "    Motion Estimation: " + m.ending))
                << m.quarter << m.half;
        }
    }
}

namespace {

// Encodes frames 0 ... count - 1 (128x96, each a different grey) and
// returns the pts of the packets marked keyframe, up to lastPts.
std::vector<int64_t> EncodedKeyframes(Encoder &encoder, int64_t count, int64_t lastPts)
{
    // Picture timing is fixed at 128x96 and 30 fps, so that only the picture-type settings decide
    // where keyframes fall.
    encoder.SetResolution({128, 96});
    encoder.SetFrameRate({30, 1});
    // Each frame waits for its packet: a busy machine must not decide which
    // packets come out.
    encoder.SetPollAttempts(100000);
    encoder.Start();
    // The chroma plane is half height, 48 rows of 128 bytes, filled with 128. The luma grey steps
    // by 7, so frame 23 reaches 60 + 161 = 221 and never wraps for the counts used here.
    std::vector<uint8_t> luma(128 * 96), chroma(128 * 48, 128);
    std::vector<int64_t> keyframes;
    int64_t lastSeen = -1;
    for (int64_t n = 0; n < count; ++n) {
        std::fill(luma.begin(), luma.end(), uint8_t(60 + 7 * n));
        encoder_frame frame{};
        frame.data[0] = luma.data();
        frame.data[1] = chroma.data();
        frame.linesize[0] = 128;
        frame.linesize[1] = 128;
        frame.pts = n;
        encoder_packet packet{};
        bool received = false;
        EXPECT_TRUE(encoder.Encode(&frame, &packet, &received)) << n;
        // Frames may produce no packet yet. Only received packets update lastSeen and can add
        // keyframes.
        if (!received)
            continue;
        lastSeen = packet.pts;
        // Keyframes past lastPts are ignored. This keeps the result from depending on how far the
        // encoder's delay lets output run within count frames.
        if (packet.keyframe && packet.pts <= lastPts)
            keyframes.push_back(packet.pts);
    }
    encoder.Stop();
    // This fails if the packet stream never reached lastPts. It separates a missing keyframe from
    // a stream that simply stopped early.
    EXPECT_GE(lastSeen, lastPts) << "too few packets came out";
    return keyframes;
}

} // namespace

// Through the pipeline into the encoded stream: keeping every 3rd frame,
// the I-pictures due on skipped frames 4 and 8 arrive on frames 6 and 9
// (the stand-in's H.264 codes a forced I as an IDR: a keyframe).
TEST_F(CodecParameters, DeferredPictureTypesReachTheEncodedStream)
{
    auto h264 = make<H264>();
    h264->SetIDRPeriod(0);
    h264->SetIFramePeriod(4);
    h264->SetFrameSkippingPeriod(3);
    h264->SetFrameSkippingBehaviour(true);
    EXPECT_EQ(EncodedKeyframes(*h264, 24, 18), (std::vector<int64_t>{0, 6, 9, 12, 18}));
}

// H.265 IDR pictures are where a decoder can start: keyframes.
TEST_F(CodecParameters, H265IDRPacketsAreKeyframes)
{
    auto h265 = make<H265>();
    // A GOP of 5 with one GOP per IDR puts an IDR on every 5th frame, so the keyframes up to pts
    // 15 are 0, 5, 10 and 15.
    h265->SetGOPSize(5);
    h265->SetIDRPeriod(1);
    EXPECT_EQ(EncodedKeyframes(*h265, 24, 15), (std::vector<int64_t>{0, 5, 10, 15}));
}
