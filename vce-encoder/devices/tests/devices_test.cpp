/*
 * Tests the device layer against DRM fixture trees: the sysfs scan with its ids and names, the DRM
 * API's lookups and instances, the global API list, and how the scan treats special files. Most
 * cases build the standard machine through the StandardMachine fixture and compare results with
 * the firstStandard and secondStandard adapters. The special-file cases run the scan on a thread
 * of its own with a deadline, so a blocking read fails the case instead of hanging it.
 */
#include "devices/api.h"
#include "devices/drm.h"
#include "devices/drmdevices.h"

#include "devices/sysfstext.h"

#include "testsupport/deadline.h"
#include "testsupport/drmfixturetree.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

using namespace Plugin::API;

namespace {

// The adapters that ScanDrmDevices must produce for the standard tree's two AMD cards.
Adapter firstStandard()
{
    return Adapter(DrmFixtureTree::StandardFirstId, 0, DrmFixtureTree::StandardFirstName);
}

Adapter secondStandard()
{
    return Adapter(DrmFixtureTree::StandardSecondId, 0, DrmFixtureTree::StandardSecondName);
}

// Each test gets a fresh tree with the standard cards, and the tree lives as long as the test.
struct StandardMachine : ::testing::Test {
    StandardMachine() { tree.addStandardCards(); }
    DrmFixtureTree tree;
};

} // namespace

// The AMD cards once each (card3 shares card0's slot), by slot order; the
// Intel card and the connector are not adapters.
TEST_F(StandardMachine, ListsEachAmdCardOnceWithNameIdAndRenderNode)
{
    // devices[0] is slot 0000:03:00.0, whose text sorts before the second card's slot.
    const std::vector<DrmDevice> devices = ScanDrmDevices(tree.root());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].adapter, firstStandard());
    EXPECT_EQ(devices[0].slot, "0000:03:00.0");
    EXPECT_EQ(devices[0].renderNode, tree.renderNodePath("renderD128"));
    EXPECT_EQ(devices[1].adapter, secondStandard());
    EXPECT_EQ(devices[1].renderNode, tree.renderNodePath("renderD129"));

    // ListDrmAdapters scans again and must give the same adapters in the same order.
    EXPECT_EQ(ListDrmAdapters(tree.root()),
              (std::vector<Adapter>{firstStandard(), secondStandard()}));
}

TEST_F(StandardMachine, ApiLogsItsAdapters)
{
    LogCapture log;
    // The constructor logs one info line per adapter, and the captured text carries the "[AMF] "
    // prefix ahead of "[Linux DRM]".
    DRM api(tree.root());
    EXPECT_EQ(api.GetName(), "Linux DRM");
    EXPECT_EQ(api.GetType(), Type::DRM);
    EXPECT_EQ(api.EnumerateAdapters(),
              (std::vector<Adapter>{firstStandard(), secondStandard()}));
    EXPECT_TRUE(log.contains(LOG_INFO, std::string("[AMF] [Linux DRM] Adapter '") +
                                           DrmFixtureTree::StandardFirstName));
    EXPECT_TRUE(log.contains(LOG_INFO, std::string("[AMF] [Linux DRM] Adapter '") +
                                           DrmFixtureTree::StandardSecondName));
}

// The PCI address in the id: domain, bus, device and function all count,
// so two cards never share one; entries the layer cannot use are left out.
TEST(DrmDevices, IdsFromThePciAddressAndUnusableEntriesLeftOut)
{
    DrmFixtureTree tree;
    // Domain 1 with the highest device and function numbers, so all four fields show in the id
    // 0x105ff.
    tree.addCard("card0", 0x1002, 0x1, 0x2, 0x3, "0001:05:1f.7", "renderD128", "h264");
    tree.addCard("card1", 0x1002, 0x1, 0x2, 0x3, "0000:05:00.1", "renderD129", "h264");
    tree.addCard("card2", 0x1002, 0x1, 0x2, 0x3, "0000:06:00.0", "", "");   // no render node
    tree.addCard("card4", 0x1002, 0x1, 0x2, 0x3, "garbage", "renderD131", ""); // no PCI slot
    // A vendor other than AmdVendorId is dropped even though it has a render node and a slot.
    tree.addCard("card5", 0x10de, 0x1, 0x2, 0x3, "0000:07:00.0", "renderD132", "");

    // Of five entries two remain, and the slot text puts 0000:05:00.1 first.
    const std::vector<DrmDevice> devices = ScanDrmDevices(tree.root());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].slot, "0000:05:00.1");
    // 0x0501 is bus 5 << 8 | device 0 << 3 | function 1.
    EXPECT_EQ(devices[0].adapter.idLow, 0x0501);
    EXPECT_EQ(devices[1].slot, "0001:05:1f.7");
    EXPECT_EQ(devices[1].adapter.idLow, 0x105ff);
    EXPECT_EQ(devices[1].adapter.idHigh, 0);
    EXPECT_EQ(devices[1].adapter.Name,
              "AMD Radeon Graphics [0001:05:1f.7] (VEN_1002/DEV_0001/SUB_0002/REV_0003)");
}

TEST(DrmDevices, MachineWithoutDrmHasNoAdapters)
{
    DrmFixtureTree tree;
    EXPECT_TRUE(ListDrmAdapters(tree.root()).empty());
    // A root that does not exist gives an empty list rather than an error, because the iterator's
    // error ends the loop.
    EXPECT_TRUE(ListDrmAdapters(tree.root() + "/missing").empty());

    LogCapture log;
    DRM api(tree.root());
    EXPECT_TRUE(api.EnumerateAdapters().empty());
    EXPECT_TRUE(log.contains(LOG_INFO, "[AMF] [Linux DRM] Adapters: none"));
    // With no adapters, the id lookup falls back to a default Adapter.
    EXPECT_EQ(api.GetAdapterById(1, 0), Adapter());
}

TEST_F(StandardMachine, AdapterLookupsFallBackToTheFirstAdapter)
{
    DRM api(tree.root());
    // Each row pairs an id lookup and a name lookup with one expected adapter. The rows are an
    // exact match, an unknown id and name, and a known idLow with another idHigh beside an empty
    // name; the last two fall back to the first adapter.
    const struct {
        Adapter byId;
        Adapter byName;
        Adapter expected;
    } cases[] = {
        {api.GetAdapterById(DrmFixtureTree::StandardSecondId, 0),
         api.GetAdapterByName(DrmFixtureTree::StandardSecondName), secondStandard()},
        {api.GetAdapterById(0x7777, 0), api.GetAdapterByName("Elsewhere"), firstStandard()},
        {api.GetAdapterById(DrmFixtureTree::StandardSecondId, 1),
         api.GetAdapterByName(""), firstStandard()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.byId, c.expected);
        EXPECT_EQ(c.byName, c.expected);
    }
}

TEST_F(StandardMachine, InstanceHoldsTheAdaptersRenderNodeOpen)
{
    // Made through make_shared, so that weak_from_this in CreateInstance finds an owner.
    auto api = std::make_shared<DRM>(tree.root());
    std::shared_ptr<Instance> instance = api->CreateInstance(secondStandard());
    // GetContext returns the DRMInstance itself, checked here against a dynamic_cast of the
    // instance.
    auto *drm = static_cast<DRMInstance *>(instance->GetContext());
    ASSERT_EQ(drm, dynamic_cast<DRMInstance *>(instance.get()));
    EXPECT_EQ(drm->GetAdapter(), secondStandard());

    // The descriptor is the render node file itself, kept open even when
    // the path goes away.
    struct stat opened {}, expected {};
    // The inode is taken before removal, so it can be compared with the one the descriptor points
    // at afterwards.
    ASSERT_EQ(::stat(tree.renderNodePath("renderD129").c_str(), &expected), 0);
    std::filesystem::remove(tree.renderNodePath("renderD129"));
    ASSERT_EQ(::fstat(drm->GetFileDescriptor(), &opened), 0);
    EXPECT_EQ(opened.st_ino, expected.st_ino);
    // The descriptor must carry FD_CLOEXEC, which comes from the O_CLOEXEC in the open.
    EXPECT_NE(::fcntl(drm->GetFileDescriptor(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(StandardMachine, InstanceCreationErrors)
{
    // A DRM on the stack is enough here, because both calls below throw before any instance is
    // made.
    DRM api(tree.root());
    try {
        // This id belongs to no card of the API, so FindDevice returns null and invalid_argument
        // comes out.
        api.CreateInstance(Adapter(0x0200, 0, "Intel is not listed"));
        FAIL() << "an unknown adapter gave an instance";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "adapter");
    }

    // With its render node gone the first card is still found, but open fails with ENOENT, whose
    // strerror text ends the message.
    std::filesystem::remove(tree.renderNodePath("renderD128"));
    try {
        api.CreateInstance(firstStandard());
        FAIL() << "a missing render node gave an instance";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()),
                  "<Plugin::API::DRMInstance::DRMInstance> Unable to open render node '" +
                      tree.renderNodePath("renderD128") +
                      "', error No such file or directory.");
    }
}

TEST_F(StandardMachine, ApiListFromTheEnvironmentsRoot)
{
    // The environment variable makes SysfsRoot return the tree's root, and SysfsRoot logs it on
    // this first change.
    tree.exportAsSysfsRoot();
    LogCapture log;
    InitializeAPIs();
    EXPECT_TRUE(log.contains(LOG_INFO, "looked up below '" + tree.root() + "'"));

    ASSERT_EQ(CountAPIs(), 1u);
    EXPECT_EQ(GetAPIName(0), "Linux DRM");
    const std::shared_ptr<IAPI> drm = GetAPI(size_t(0));
    EXPECT_EQ(drm->EnumerateAdapters().size(), 2u);
    // Neither Direct3D 11 nor Direct3D9 is in the list, so both lookups fall back to the only API.
    EXPECT_EQ(GetAPI("Direct3D 11"), drm);
    EXPECT_EQ(GetAPI(Type::Direct3D9), drm);
    EXPECT_EQ(EnumerateAPIs(), std::vector<std::shared_ptr<IAPI>>{drm});
    // 1 is just past the list, and size_t(-1) is the largest index. Both must throw out_of_range
    // with its message, which is rethrown so EXPECT_THROW sees its type.
    for (size_t bad : {size_t(1), size_t(-1)}) {
        EXPECT_THROW(
            {
                try {
                    GetAPI(bad);
                } catch (const std::exception &error) {
                    EXPECT_STREQ(error.what(), "Invalid API Index");
                    throw;
                }
            },
            std::out_of_range);
        EXPECT_THROW(GetAPIName(bad), std::out_of_range);
    }

    // An instance keeps its API alive past the list.
    std::shared_ptr<Instance> instance = drm->CreateInstance(firstStandard());
    // FinalizeAPIs drops the list's reference, while drm and the instance keep the API alive, so
    // the instance still answers.
    FinalizeAPIs();
    EXPECT_EQ(CountAPIs(), 0u);
    // The list is now empty, so even a matching name gives null.
    EXPECT_EQ(GetAPI("Linux DRM"), nullptr);
    EXPECT_EQ(instance->GetAdapter(), firstStandard());
}

namespace
{

// The scan on a thread of its own, so that a scan stuck on a file fails the
// case instead of holding the test; nothing when it missed the deadline.
std::optional<std::vector<DrmDevice>> ScanWithin(const std::string &root,
                                                 std::chrono::seconds limit)
{
    // The promise is shared with the detached thread, so a scan still running past the deadline
    // can set it after this function has returned.
    auto done = std::make_shared<std::promise<std::vector<DrmDevice>>>();
    std::future<std::vector<DrmDevice>> result = done->get_future();
    // root is captured by value for the same reason: the thread may outlive the caller's string.
    std::thread([root, done] { done->set_value(ScanDrmDevices(root)); }).detach();
    if (result.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

} // namespace

// The attributes of a device tree are outside input: a FIFO, a device or a
// link to one, or a huge file in place of an attribute must neither block
// the scan nor make it read without end. Such an entry reads as missing (a
// regular file as its first 4 KiB); the other cards are listed as ever.
TEST(DrmDevices, SpecialFilesNeitherBlockNorGrowTheScan)
{
    namespace fs = std::filesystem;
    struct Case {
        const char *name;
        const char *attribute; // of card1's device
        std::function<bool(const fs::path &)> make;
        size_t adapters;
    };
    // The three label cases only lose or truncate card1's label, so two adapters remain. A FIFO in
    // place of uevent gives card1 no slot and drops it.
    const Case cases[] = {
        {"label linked to /dev/zero", "label",
         [](const fs::path &path) {
             fs::create_symlink("/dev/zero", path);
             return true;
         },
         2},
        {"label a character device", "label",
         [](const fs::path &path) {
             // mknod of a character device can fail without privileges; the loop then reports a
             // failure and moves on.
             return ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
         },
         2},
        {"label of 1 MiB on one line", "label",
         [](const fs::path &path) {
             // One 1 MiB line with no newline: ReadSysfsText stops at SysfsTextLimit bytes, so the
             // label keeps 4096 characters.
             std::ofstream(path) << std::string(1 << 20, 'x');
             return true;
         },
         2},
        {"uevent a FIFO", "uevent",
         [](const fs::path &path) { return ::mkfifo(path.c_str(), 0644) == 0; }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DrmFixtureTree machine;
        machine.addStandardCards();
        const fs::path attribute =
            fs::path(machine.root()) / "sys/class/drm/card1/device" / c.attribute;
        // The fixture's attribute is removed first, so the special entry can take its path.
        fs::remove(attribute);
        if (!c.make(attribute)) {
            ADD_FAILURE() << "could not make " << attribute << ": " << std::strerror(errno);
            continue;
        }
        // kMachineWait bounds the wait, and an empty optional means the scan did not finish in
        // time.
        const auto devices = ScanWithin(machine.root(), kMachineWait);
        ASSERT_TRUE(devices.has_value()) << "the scan did not end";
        ASSERT_EQ(devices->size(), c.adapters);
        EXPECT_EQ(devices->front().adapter, firstStandard());
        if (c.adapters < 2)
            continue;
        const std::string &name = devices->at(1).adapter.Name;
        // At most the 4 KiB label plus the bracketed VEN/DEV/SUB/REV suffix.
        EXPECT_LE(name.size(), SysfsTextLimit + 64);
        // In the other two label cases the label reads as missing, and the name must still equal
        // StandardSecondName.
        if (std::string(c.name).find("1 MiB") == std::string::npos)
            EXPECT_EQ(name, DrmFixtureTree::StandardSecondName);
    }
}

// Opening a device can act on it (a watchdog starts counting, a tape
// rewinds): an attribute that is a FIFO, or a link to one, is not even
// opened. inotify sees every open of the FIFO.
TEST(DrmDevices, SpecialFilesAreNotOpened)
{
    namespace fs = std::filesystem;
    DrmFixtureTree machine;
    machine.addStandardCards();
    const fs::path device = fs::path(machine.root()) / "sys/class/drm/card1/device";
    // The FIFO lies outside the device folder and is reached through the label link. stat follows
    // the link, sees a FIFO, and ReadSysfsText returns before any open.
    const fs::path fifo = fs::path(machine.root()) / "special";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
    fs::create_symlink(fifo, device / "label");
    fs::remove(device / "revision");
    // revision becomes a FIFO in its own place. It reads as missing, so the revision stays 0.
    ASSERT_EQ(::mkfifo((device / "revision").c_str(), 0644), 0) << std::strerror(errno);

    // Non-blocking, so the read below returns -1 at once when no open event is queued.
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(inotify_add_watch(watcher, fifo.c_str(), IN_OPEN), 0);
    ASSERT_GE(inotify_add_watch(watcher, (device / "revision").c_str(), IN_OPEN), 0);
    const auto devices = ScanWithin(machine.root(), kMachineWait);
    char events[4096];
    // Read after the scan has ended, so a negative result means neither FIFO was opened during it.
    const ssize_t got = ::read(watcher, events, sizeof(events));
    ::close(watcher);

    ASSERT_TRUE(devices.has_value()) << "the scan did not end";
    ASSERT_EQ(devices->size(), 2u);
    EXPECT_LT(got, 0) << "a FIFO was opened";
    // With no readable label and a FIFO revision, card1 gets the name built from its slot, with
    // REV_0000.
    EXPECT_EQ(devices->at(1).adapter.Name,
              "AMD Radeon Graphics [0000:0a:00.0] (VEN_1002/DEV_7f02/SUB_0123/REV_0000)");
}
