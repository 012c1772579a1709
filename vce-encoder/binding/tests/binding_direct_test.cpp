// The encoder types registered by the test itself in a real libobs, with
// the runtime and the device layer started as the module starts them: a
// machine without any adapter.

#include "packetrecorder.h"

#include "binding/h264interface.h"
#include "binding/h265interface.h"
#include "binding/interfacecallbacks.h"
#include "devices/api.h"
#include "runtime/amf.h"
#include "testsupport/drmfixturetree.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace Plugin;

// The module defines the text lookup of the settings view; here no
// module's texts are loaded.
extern "C" const char *obs_module_text(const char *key)
{
    return key;
}

namespace {

const std::string RuntimePath = CORVANE_RUN_DIR "/obs-plugins/64bit/vce-standin-runtime.so.1";

struct TypesOnAnEmptyMachine : ::testing::Test {
    TypesOnAnEmptyMachine()
    {
        machine.exportAsSysfsRoot();
        AMD::AMF::CreateInstance(RuntimePath);
        API::InitializeAPIs();
        Interface::H264Interface::Register();
        Interface::H265Interface::Register();
    }
    ~TypesOnAnEmptyMachine() override
    {
        API::FinalizeAPIs();
        AMD::AMF::DestroyInstance();
    }

    DrmFixtureTree machine;
    ObsTestEngine engine;
};

TEST_F(TypesOnAnEmptyMachine, CreateFailsWithTheReasonAndNoEncoder)
{
    ASSERT_TRUE(engine.started());
    for (const char *id : {Interface::H264Interface::Id, Interface::H265Interface::Id}) {
        SCOPED_TRACE(id);
        LogCapture log;
        OBSDataAutoRelease settings = obs_data_create();
        // An adapter id from another machine.
        obs_data_set_int(settings, "Video.Adapter", 0x0300);
        OBSEncoderAutoRelease encoder = obs_video_encoder_create(id, "empty", settings, nullptr);
        ASSERT_TRUE(encoder);
        obs_encoder_set_video(encoder, obs_get_video());
        PacketRecorder recorder(encoder);
        EXPECT_FALSE(recorder.start());
        EXPECT_TRUE(log.contains(LOG_ERROR, "[AMF] No graphics adapter of 'Linux DRM' is available."));
        if (::testing::Test::HasFailure())
            for (const LogCapture::Line &line : log.lines())
                std::cerr << "log " << line.level << ": " << line.text << "\n";
    }
}

TEST(VceBindingCallbacks, EncodeWithoutFramePacketOrFlagFails)
{
    using Callbacks = Interface::InterfaceCallbacks<Interface::H264Interface>;
    encoder_frame frame = {};
    encoder_packet packet = {};
    bool received = true;
    // No instance is touched when anything is missing.
    auto *instance = reinterpret_cast<void *>(uintptr_t(1));
    EXPECT_FALSE(Callbacks::encode(instance, nullptr, &packet, &received));
    EXPECT_FALSE(Callbacks::encode(instance, &frame, nullptr, &received));
    EXPECT_FALSE(Callbacks::encode(instance, &frame, &packet, nullptr));
}

} // namespace
