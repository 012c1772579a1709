/*
 * Checks the capability manager on DRM fixture machines: each test builds a fake sysfs tree,
 * brings up the runtime, the API list and the manager in module order, then reads which codec, API
 * and adapter keys it reports and what it logged. ModuleStart holds that start-up and its reverse
 * tear-down, so each case ends with no manager left. The first case checks per-adapter and
 * machine-wide answers on the standard two-AMD-card tree. The second checks machines lacking
 * codecs. The third replaces the encoder probe: a standard exception only marks one key
 * unsupported, while any other thrown value aborts Initialize.
 */
#include "capabilities/capabilitymanager.h"
#include "runtime/amf.h"

#include "testsupport/drmfixturetree.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Plugin;
using namespace Plugin::AMD;

namespace {

// Path of the runtime library that AMF::CreateInstance loads, below the build's run directory.
const std::string runtimePath =
    std::string(CORVANE_RUN_DIR) + "/obs-plugins/64bit/vce-standin-runtime.so.1";

// The module's start-up on a fixture machine: runtime, API list, tests.
struct ModuleStart {
    // The tree is exported before anything scans, so InitializeAPIs builds its DRM API from the
    // fixture. No manager may exist yet, because Initialize is what runs the per-adapter tests
    // that the cases read.
    explicit ModuleStart(DrmFixtureTree &tree)
    {
        tree.exportAsSysfsRoot();
        AMF::CreateInstance(runtimePath);
        API::InitializeAPIs();
        EXPECT_EQ(CapabilityManager::Instance(), nullptr);
        CapabilityManager::Initialize();
        manager = CapabilityManager::Instance();
    }
    // Tear-down runs in reverse order of start-up. Finalize must leave Instance() null again so
    // that the next ModuleStart's check holds.
    ~ModuleStart()
    {
        CapabilityManager::Finalize();
        EXPECT_EQ(CapabilityManager::Instance(), nullptr);
        API::FinalizeAPIs();
        AMF::DestroyInstance();
    }
    CapabilityManager *manager = nullptr;
};

// The info-level block the manager logs for one adapter, one line per codec. log.contains matches
// it in full.
std::string summary(const std::string &adapter, const char *avc, const char *hevc)
{
    return "[AMF] [Capability Manager] Testing Linux DRM Adapter '" + adapter +
           "':\n  H264/AVC: " + avc + "\n  H265/HEVC: " + hevc + "\n";
}

} // namespace

// Both AMD cards are tested; the H.264-only one gives H.265 nothing, yet
// H.265 stays available through the other card.
TEST(CapabilityManager, TestsEveryAdapterOfTheStandardMachine)
{
    DrmFixtureTree tree;
    tree.addStandardCards();
    LogCapture log;
    ModuleStart start(tree);
    ASSERT_NE(start.manager, nullptr);
    CapabilityManager &manager = *start.manager;

    const API::Adapter first(DrmFixtureTree::StandardFirstId, 0, DrmFixtureTree::StandardFirstName);
    const API::Adapter second(DrmFixtureTree::StandardSecondId, 0,
                              DrmFixtureTree::StandardSecondName);
    EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] [Capability Manager] Testing Linux DRM API..."));
    EXPECT_TRUE(log.contains(LOG_INFO, summary(first.Name, "Supported", "Supported")));
    EXPECT_TRUE(log.contains(LOG_INFO, summary(second.Name, "Supported", "Not Supported")));
    // The HEVC failure on the second card is logged at debug level with its reason. Only the fixed
    // prefixes are matched, because an error id and code follow them.
    EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] [Capability Manager] Testing Linux DRM Adapter '" +
                                            second.Name +
                                            "' with codec H265/HEVC failed, reason: <Id: "));
    EXPECT_TRUE(log.contains(LOG_DEBUG, "> Unable to create H265/HEVC encoder, error "));

    // Each row is one lookup key and the answer expected; SVC, Direct3D11 and untested adapters
    // must all answer false. The Renamed row keeps the first card's id with another name and
    // expects false, so a key whose adapter differs only in Name counts as a different adapter.
    const struct {
        Codec codec;
        API::Type type;
        API::Adapter adapter;
        bool supported;
    } keys[] = {
        {Codec::AVC, API::Type::DRM, first, true},
        {Codec::HEVC, API::Type::DRM, first, true},
        {Codec::AVC, API::Type::DRM, second, true},
        {Codec::HEVC, API::Type::DRM, second, false},
        {Codec::SVC, API::Type::DRM, first, false},
        {Codec::AVC, API::Type::Direct3D11, first, false},
        // never tested: another name on a known id, the Intel card
        {Codec::AVC, API::Type::DRM, API::Adapter(first.idLow, 0, "Renamed"), false},
        {Codec::AVC, API::Type::DRM, API::Adapter(0x0010, 0, "Intel"), false},
    };
    for (const auto &key : keys) {
        EXPECT_EQ(manager.IsCodecSupportedByAPIAdapter(key.codec, key.type, key.adapter),
                  key.supported)
            << key.adapter.Name << " " << CodecToString(key.codec);
    }
    // An untested key asked once stays unsupported and changes no summary.
    EXPECT_TRUE(manager.IsCodecSupported(Codec::AVC));
    // HEVC holds for the machine because the first card supports it, though the second does not.
    EXPECT_TRUE(manager.IsCodecSupported(Codec::HEVC));
    EXPECT_FALSE(manager.IsCodecSupported(Codec::SVC));
    EXPECT_TRUE(manager.IsCodecSupportedByAPI(Codec::HEVC, API::Type::DRM));
    // Direct3D11 is not in this machine's API list, so no codec is supported through it.
    EXPECT_FALSE(manager.IsCodecSupportedByAPI(Codec::AVC, API::Type::Direct3D11));
}

// Which codecs the whole machine offers, for machines that lack one or all.
TEST(CapabilityManager, MachinesWithoutSomeCodec)
{
    // Each machine is built in a fresh tree, and build adds its cards or none.
    const struct {
        const char *machine;
        std::function<void(DrmFixtureTree &)> build;
        bool avc, hevc;
    } machines[] = {
        {"no DRM at all", [](DrmFixtureTree &) {}, false, false},
        {"only another vendor's card",
         [](DrmFixtureTree &tree) {
             // The vendor id is not AmdVendorId, so the scan drops the card and whatever codecs it
             // lists count for nothing.
             tree.addCard("card0", 0x8086, 0x1, 0x1, 0x1, "0000:00:02.0", "renderD128",
                          "h264,h265");
         },
         false, false},
        {"one H.264-only card",
         [](DrmFixtureTree &tree) {
             tree.addCard("card0", 0x1002, 0x1, 0x1, 0x1, "0000:03:00.0", "renderD128", "h264");
         },
         true, false},
        {"a card that encodes nothing",
         [](DrmFixtureTree &tree) {
             // An AMD card with a render node but an empty codec list still becomes an adapter,
             // yet it supports neither codec.
             tree.addCard("card0", 0x1002, 0x1, 0x1, 0x1, "0000:03:00.0", "renderD128", "");
         },
         false, false},
    };
    for (const auto &machine : machines) {
        DrmFixtureTree tree;
        machine.build(tree);
        // Each machine gets its own ModuleStart, which is torn down at the end of the iteration
        // before the next tree is made.
        ModuleStart start(tree);
        ASSERT_NE(start.manager, nullptr) << machine.machine;
        EXPECT_EQ(start.manager->IsCodecSupported(Codec::AVC), machine.avc) << machine.machine;
        EXPECT_EQ(start.manager->IsCodecSupported(Codec::HEVC), machine.hevc) << machine.machine;
        EXPECT_EQ(start.manager->IsCodecSupportedByAPI(Codec::HEVC, API::Type::DRM), machine.hevc)
            << machine.machine;
    }
}

// The codec layer swaps in its own test encoders through the probe; what a
// probe throws that is no standard exception fails the whole start-up and
// leaves no manager behind.
TEST(CapabilityManager, ProbeDecidesAndForeignErrorsFailTheStart)
{
    DrmFixtureTree tree;
    tree.addStandardCards();
    tree.exportAsSysfsRoot();
    // Only the API list is built here; no AMF runtime is created before Initialize runs the probe.
    API::InitializeAPIs();

    std::vector<std::string> probed;
    // The probe records each call as API name, adapter idLow and codec. Throwing std::logic_error
    // for AVC marks AVC unsupported on every adapter without stopping the start-up.
    CapabilityManager::Initialize([&](Codec codec, std::shared_ptr<API::IAPI> api,
                                      const API::Adapter &adapter) {
        probed.push_back(api->GetName() + "/" + std::to_string(adapter.idLow) + "/" +
                         CodecToString(codec));
        if (codec == Codec::AVC)
            throw std::logic_error("no AVC here");
    });
    // Adapters come in slot order, and each is probed for AVC and then HEVC. 768 is 0x300, the id
    // of slot 0000:03:00.0 (bus 3 << 8); 2560 is 0xa00, from bus 0x0a.
    EXPECT_EQ(probed, (std::vector<std::string>{
                          "Linux DRM/768/H264/AVC", "Linux DRM/768/H265/HEVC",
                          "Linux DRM/2560/H264/AVC", "Linux DRM/2560/H265/HEVC"}));
    ASSERT_NE(CapabilityManager::Instance(), nullptr);
    EXPECT_FALSE(CapabilityManager::Instance()->IsCodecSupported(Codec::AVC));
    EXPECT_TRUE(CapabilityManager::Instance()->IsCodecSupported(Codec::HEVC));
    CapabilityManager::Finalize();

    // A thrown int is no std::exception, so it propagates out of Initialize and EXPECT_THROW sees
    // an int. Instance() stays null afterwards.
    EXPECT_THROW(CapabilityManager::Initialize(
                     [](Codec, std::shared_ptr<API::IAPI>, const API::Adapter &) { throw 7; }),
                 int);
    EXPECT_EQ(CapabilityManager::Instance(), nullptr);
    // Only the API list needs finalizing, because this case created no AMF instance.
    API::FinalizeAPIs();
}
