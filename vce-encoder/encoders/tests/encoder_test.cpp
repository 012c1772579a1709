#include "devices/drm.h"
#include "encoders/encoder.h"
#include "runtime/amf.h"

#include "testsupport/drmfixturetree.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace Plugin;
using namespace Plugin::AMD;

namespace {

const std::string runtimePath =
    std::string(CORVANE_RUN_DIR) + "/obs-plugins/64bit/vce-standin-runtime.so.1";

// How many of this process's descriptors are open on path.
int openDescriptors(const std::string &path)
{
    // Each entry of /proc/self/fd is a symlink to the file that descriptor has open, so comparing
    // its target with path counts the descriptors on it.
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The error_code overload keeps a descriptor that vanishes during the walk, such as the
        // iterator's own, from throwing; its empty target simply doesn't match.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            ++count;
    }
    return count;
}

struct EncoderOnFixtureDevices : ::testing::Test {
    EncoderOnFixtureDevices()
    {
        tree.addStandardCards();
        AMF::CreateInstance(runtimePath);
        api = std::make_shared<API::DRM>(tree.root());
    }
    ~EncoderOnFixtureDevices() override
    {
        // The API is dropped before the runtime instance is destroyed, the reverse of the
        // constructor's order.
        api.reset();
        AMF::DestroyInstance();
    }

    std::unique_ptr<Encoder> make(Codec codec, const API::Adapter &adapter,
                                  bool openclSubmission = false, bool openclConversion = false)
    {
        // Every encoder here uses NV12 and BT709 with the same trailing arguments; the tests vary
        // only codec, adapter and the two OpenCL requests.
        return std::make_unique<Encoder>(codec, api, adapter, openclSubmission, openclConversion,
                                         ColorFormat::NV12, ColorSpace::BT709, false, false, 0);
    }

    std::string resultText(amf::AMF_RESULT result)
    {
        // Expected messages take the runtime's own result text, so the tests don't hard-code its
        // wording; each wchar_t is narrowed to char.
        std::string text;
        for (const wchar_t *c = AMF::GetInstance()->GetTrace()->GetResultText(result); *c; ++c)
            text += char(*c);
        return text;
    }

    std::string id(const Encoder &encoder)
    {
        // The prefix each of an encoder's log lines and error messages carries.
        return "<Id: " + std::to_string(encoder.GetUniqueId()) + "> ";
    }

    DrmFixtureTree tree;
    std::shared_ptr<API::DRM> api;
    const API::Adapter first{DrmFixtureTree::StandardFirstId, 0, DrmFixtureTree::StandardFirstName};
    const API::Adapter second{DrmFixtureTree::StandardSecondId, 0,
                              DrmFixtureTree::StandardSecondName};
};

} // namespace

// Both codecs on a device that has both; each instance holds the render
// node open for its life and lets it go when destroyed.
TEST_F(EncoderOnFixtureDevices, ConstructsOnASimulatedDeviceAndReleasesIt)
{
    const std::string node = tree.renderNodePath("renderD128");
    LogCapture log;
    std::string avcId;
    {
        auto avc = make(Codec::AVC, first);
        avcId = id(*avc);
        auto hevc = make(Codec::HEVC, first);
        // Each construction takes the next unique id.
        EXPECT_EQ(hevc->GetUniqueId(), avc->GetUniqueId() + 1);
        // Two live encoders on the same adapter hold one descriptor each on renderD128.
        EXPECT_EQ(openDescriptors(node), 2);
        EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] " + id(*avc) + "Initialized."));
        EXPECT_EQ(avc->GetMemoryType(), amf::AMF_MEMORY_DRM);
        EXPECT_EQ(avc->GetVideoAdapter(), first);
        EXPECT_EQ(avc->GetVideoAPI(), api);
        EXPECT_FALSE(avc->IsStarted());

        video_scale_info info{};
        avc->GetVideoInfo(&info);
        EXPECT_EQ(info.format, VIDEO_FORMAT_NV12);
        // With make's arguments the video info reports NV12 at partial range.
        EXPECT_EQ(info.range, VIDEO_RANGE_PARTIAL);
    }
    // Leaving the scope destroys both encoders, which must close every descriptor.
    EXPECT_EQ(openDescriptors(node), 0);
    EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] " + avcId + "Finalized."));
}

TEST_F(EncoderOnFixtureDevices, ConstructionFailuresNameTheirCause)
{
    // card1 encodes H.264 only; a fifo is no device the runtime can bind.
    ASSERT_EQ(::unlink(tree.renderNodePath("renderD128").c_str()), 0);
    // Replacing the render node with a fifo leaves the first adapter with no device the runtime
    // can bind, giving the AMF_NO_DEVICE case.
    ASSERT_EQ(::mkfifo(tree.renderNodePath("renderD128").c_str(), 0600), 0);
    // Building and discarding one encoder reveals the next id; each failing construction below
    // still takes one, so the cases expect next, next + 1 and next + 2.
    const uint64_t next = make(Codec::AVC, second)->GetUniqueId() + 1;
    const std::string n = "<Id: " + std::to_string(next);

    const struct {
        Codec codec;
        API::Adapter adapter;
        std::string message;
    } cases[] = {
        {Codec::HEVC, second,
         n + "> Unable to create H265/HEVC encoder, error " +
             resultText(amf::AMF_NOT_SUPPORTED) + " (code 10)"},
        {Codec::SVC, second,
         "<Id: " + std::to_string(next + 1) + "> Unable to create H264/SVC encoder, error " +
             resultText(amf::AMF_NOT_SUPPORTED) + " (code 10)"},
        {Codec::AVC, first,
         "<Id: " + std::to_string(next + 2) + "> Initializing Linux DRM API with Adapter '" +
             first.Name + "' failed, error " + resultText(amf::AMF_NO_DEVICE) + " (code 17)."},
    };
    for (const auto &c : cases) {
        try {
            make(c.codec, c.adapter);
            // Reached only if the construction did not throw.
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    // Failed constructions keep no device open.
    EXPECT_EQ(openDescriptors(tree.renderNodePath("renderD129")), 0);
    EXPECT_EQ(openDescriptors(tree.renderNodePath("renderD128")), 0);

    // An adapter whose vendor id is not accepted fails with std::invalid_argument, a different
    // exception from the device failures above.
    EXPECT_THROW(make(Codec::AVC, API::Adapter(0x0200, 0, "not AMD")), std::invalid_argument);
}

// The runtime has no OpenCL: the encoder works on without it.
TEST_F(EncoderOnFixtureDevices, OpenClRequestFallsBackWithAWarning)
{
    const struct {
        bool submission, conversion;
    } requests[] = {{true, false}, {false, true}, {true, true}};
    for (const auto &request : requests) {
        LogCapture log;
        auto encoder = make(Codec::AVC, first, request.submission, request.conversion);
        EXPECT_TRUE(log.contains(LOG_WARNING, "[AMF] " + id(*encoder) +
                                                  "Initialising OpenCL failed, error " +
                                                  resultText(amf::AMF_NOT_SUPPORTED) +
                                                  " (code 10)"));
        EXPECT_FALSE(encoder->IsOpenCLAvailable());
        EXPECT_FALSE(encoder->IsOpenCLSubmission());
        EXPECT_FALSE(encoder->IsOpenCLConversion());
    }
    LogCapture log;
    make(Codec::AVC, first);
    // Without a request no OpenCL warning is logged at all.
    EXPECT_FALSE(log.contains(LOG_WARNING, "OpenCL"));
}

TEST(Encoder, WithoutTheRuntimeLoadedConstructionFails)
{
    DrmFixtureTree tree;
    tree.addStandardCards();
    auto api = std::make_shared<API::DRM>(tree.root());
    try {
        Encoder(Codec::AVC, api, api->EnumerateAdapters().front(), false, false,
                ColorFormat::NV12, ColorSpace::BT709, false, false, 0);
        FAIL();
    } catch (const std::runtime_error &error) {
        // Searched rather than compared, since the message's id prefix depends on how many
        // encoders the process has built.
        EXPECT_NE(std::string(error.what()).find("> The AMF runtime is not loaded."),
                  std::string::npos);
    }
    // Even this early failure leaves the render node closed.
    EXPECT_EQ(openDescriptors(tree.renderNodePath("renderD128")), 0);
}

// Values from stored settings can be anything.
TEST(EncoderTypes, ValuesOutsideTheEnumerationsAreRefused)
{
    // Each conversion gets an integer cast outside its enumeration and must raise rather than
    // return.
    const std::function<void()> conversions[] = {
        [] { CodecToString(Codec(3)); },
        [] { CodecToAMF(Codec(255)); },
        [] { ColorFormatToString(ColorFormat(6)); },
        [] { ColorFormatToAMF(ColorFormat(6)); },
        [] { ColorFormatToOBS(ColorFormat(200)); },
        [] { ColorSpaceToString(ColorSpace(4)); },
        [] { ColorSpaceToAMFConverter(ColorSpace(4)); },
        [] { ColorSpaceToTransferCharacteristic(ColorSpace(9)); },
    };
    for (const auto &convert : conversions) {
        try {
            convert();
            ADD_FAILURE() << "converted";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "Invalid Parameter");
        }
    }
    // Values inside the enumerations still convert.
    EXPECT_STREQ(CodecToString(Codec::HEVC), "H265/HEVC");
    EXPECT_EQ(ColorSpaceToTransferCharacteristic(ColorSpace::SRGB),
              AMF_COLOR_TRANSFER_CHARACTERISTIC_IEC61966_2_1);
}
