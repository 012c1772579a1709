// The system information page's texts from fixture trees that stand in for
// /etc, /proc and /sys of different machines.

#include "systeminfotexts.h"

#include "testsupport/qtprinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// A machine as files: path below the root -> content; a value starting with
// "->" makes a symbolic link to the rest.
using Tree = std::map<std::string, std::string>;

// Entries are written in map order, which is sorted by path, so a link may be made before its
// target exists. The link's relative target resolves from the link's own directory.
void build(const fs::path &root, const Tree &tree)
{
    for (const auto &[path, content] : tree) {
        const fs::path file = root / path;
        fs::create_directories(file.parent_path());
        // A starts-with test: rfind from position 0 can only match at the start.
        if (content.rfind("->", 0) == 0)
            fs::create_symlink(content.substr(2), file);
        else
            std::ofstream(file) << content;
    }
}

// A small id list. Vendor lines have no indent and device lines are tab-indented under their
// vendor. The card in the last case has ids not listed here, so it must be shown by its ids.
const char *const pciIds = "# a few lines of the PCI id list\n"
                           "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                           "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                           "\t73ff  Navi 23 [Radeon RX 6600/6600 XT/6600M]\n"
                           "8086  Intel Corporation\n"
                           "\t1533  I210 Gigabit Network Connection\n"
                           "\t4680  AlderLake-S GT1 [UHD Graphics 770]\n"
                           "C 03  Display controller\n"
                           "\t00  VGA compatible controller\n";

// One package with one core and two logical processors, so the processor text reads "内核:1" and
// "逻辑处理器:2".
const char *const cpuinfoTwoThreads = "processor\t: 0\n"
                                      "vendor_id\t: AuthenticAMD\n"
                                      "model name\t: AMD Ryzen 7 5800X 8-Core Processor\n"
                                      "physical id\t: 0\n"
                                      "siblings\t: 2\n"
                                      "cpu cores\t: 1\n"
                                      "\n"
                                      "processor\t: 1\n"
                                      "vendor_id\t: AuthenticAMD\n"
                                      "model name\t: AMD Ryzen 7 5800X 8-Core Processor\n"
                                      "physical id\t: 0\n"
                                      "siblings\t: 2\n"
                                      "cpu cores\t: 1\n"
                                      "\n";

// Two packages, without core counts (as some virtual machines report).
const char *const cpuinfoTwoPackages = "processor\t: 0\n"
                                       "model name\t: Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz\n"
                                       "physical id\t: 0\n"
                                       "\n"
                                       "processor\t: 1\n"
                                       "model name\t: Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz\n"
                                       "physical id\t: 1\n"
                                       "\n";

// The base machine: kernel facts, processors, meminfo with a total of 16337692 kB (shown as "15
// GB"), the id list, and one network card of class 0x020000 that must not appear in the graphics
// text.
Tree machine(const std::string &osRelease, const std::string &cpuinfo)
{
    return {{"etc/os-release", osRelease},
            {"proc/sys/kernel/ostype", "Linux\n"},
            {"proc/sys/kernel/osrelease", "6.1.0-18-amd64\n"},
            {"proc/sys/kernel/arch", "x86_64\n"},
            {"proc/cpuinfo", cpuinfo},
            {"proc/meminfo", "MemTotal:       16337692 kB\n"
                             "MemFree:         1000000 kB\n"
                             "MemAvailable:    8168846 kB\n"
                             "SwapTotal:       2097148 kB\n"
                             "SwapFree:        2097148 kB\n"},
            {"usr/share/misc/pci.ids", pciIds},
            // A network card: not a display adapter.
            {"sys/bus/pci/devices/0000:05:00.0/class", "0x020000\n"},
            {"sys/bus/pci/devices/0000:05:00.0/vendor", "0x8086\n"},
            {"sys/bus/pci/devices/0000:05:00.0/device", "0x1533\n"}};
}

// The tree is taken by value, so the base machine is not changed. Entries in more replace equal
// paths or add new ones; this is how a case swaps os-release or meminfo.
Tree with(Tree tree, const Tree &more)
{
    for (const auto &entry : more)
        tree[entry.first] = entry.second;
    return tree;
}

// name becomes the test's name suffix. renderer matters only when the tree has no display adapter.
struct Case {
    const char *name;
    Tree tree;
    RendererFacts renderer;
    SystemInfoTexts expected;
};

// Every case uses these two screens. The second one's 59.94 Hz is expected as 60, and positions
// appear as "x.y".
const QList<MonitorFacts> monitors = {{QStringLiteral("DUMMY0"), QRect(0, 0, 1280, 720), 60.0},
                                      {QStringLiteral("DUMMY1"), QRect(1280, 0, 1024, 768), 59.94}};

const QString monitorText = QStringLiteral("显示器:DUMMY0\n位置: 0.0, 1280*720\n刷新频率:60\n"
                                           "显示器:DUMMY1\n位置: 1280.0, 1024*768\n刷新频率:60\n");

const QString ryzen =
    QStringLiteral("型号: AMD Ryzen 7 5800X 8-Core Processor\n内核:1\n逻辑处理器:2\n");

class SystemInfoTextsTest : public ::testing::TestWithParam<Case> {};

TEST_P(SystemInfoTextsTest, FixtureMachineGivesThePageTexts)
{
    QTemporaryDir dir;
    // Each run builds its tree in a fresh temporary directory. sysinfo::read is given that
    // directory as the root, so it reads the fixture instead of this machine's files.
    build(dir.path().toStdString(), GetParam().tree);
    const sysinfo::Facts facts = sysinfo::read(dir.path().toStdString());
    const SystemInfoTexts texts = composeSystemInfoTexts(facts, monitors, GetParam().renderer);
    const SystemInfoTexts &expected = GetParam().expected;
    EXPECT_EQ(texts.system, expected.system);
    EXPECT_EQ(texts.graphics, expected.graphics);
    EXPECT_EQ(texts.cpu, expected.cpu);
    EXPECT_EQ(texts.memory, expected.memory);
}

// The first case's 17163091968-byte card rounds to "16GB", and its driver name is the driver
// link's target directory. In the second, the empty meminfo gives an empty memory text, and the
// renderer is ignored because an adapter exists. Classes 0x030000 and 0x038000 both count as
// display adapters. Every graphics text is the adapter block, a blank line, then the monitor text.
INSTANTIATE_TEST_SUITE_P(
    Machines, SystemInfoTextsTest,
    ::testing::Values(
        Case{"AmdCardWithVideoMemory",
             with(machine("NAME=\"Debian GNU/Linux\"\n"
                          "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                          cpuinfoTwoThreads),
                  {{"sys/bus/pci/devices/0000:03:00.0/class", "0x030000\n"},
                   {"sys/bus/pci/devices/0000:03:00.0/vendor", "0x1002\n"},
                   {"sys/bus/pci/devices/0000:03:00.0/device", "0x73bf\n"},
                   {"sys/bus/pci/devices/0000:03:00.0/mem_info_vram_total", "17163091968\n"},
                   {"sys/bus/drivers/amdgpu/bind", ""},
                   {"sys/bus/pci/devices/0000:03:00.0/driver", "->../../../bus/drivers/amdgpu"}}),
             {},
             {QStringLiteral("Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64) x86_64"),
              QStringLiteral("名称: Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX "
                             "6800/6800 XT / 6900 XT] | VRAM: 16GB\n"
                             "驱动: amdgpu\n"
                             "设备: PCI 0000:03:00.0 [1002:73bf]\n\n") +
                  monitorText,
              ryzen, QStringLiteral("15 GB")}},
        // os-release only under usr/lib, an integrated card whose driver
        // names no memory and states its module version, two processor
        // packages without core counts, and no meminfo.
        Case{"IntelCardWithoutVideoMemory",
             with(machine("", cpuinfoTwoPackages),
                  {{"etc/os-release", "->../usr/lib/os-release"},
                   {"usr/lib/os-release", "PRETTY_NAME='Ubuntu 24.04 LTS'\n"},
                   {"proc/meminfo", ""},
                   {"sys/bus/pci/devices/0000:00:02.0/class", "0x030000\n"},
                   {"sys/bus/pci/devices/0000:00:02.0/vendor", "0x8086\n"},
                   {"sys/bus/pci/devices/0000:00:02.0/device", "0x4680\n"},
                   {"sys/module/i915/version", "1.6.0\n"},
                   {"sys/bus/drivers/i915/bind", ""},
                   {"sys/bus/pci/devices/0000:00:02.0/driver", "->../../../bus/drivers/i915"}}),
             {QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), 0},
             {QStringLiteral("Ubuntu 24.04 LTS (Linux 6.1.0-18-amd64) x86_64"),
              QStringLiteral("名称: Intel Corporation AlderLake-S GT1 [UHD Graphics 770]\n"
                             "驱动: i915 1.6.0\n"
                             "设备: PCI 0000:00:02.0 [8086:4680]\n\n") +
                  monitorText,
              QStringLiteral("型号: Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz\n内核:1\n逻辑处理器:1\n"
                             "型号: Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz\n内核:1\n逻辑处理器:1\n"),
              QString()}},
        // No display adapter on the bus (a virtual machine): the renderer
        // the graphics context reported stands in. An unknown card without
        // a name in the id list and without a driver is shown by its ids.
        Case{"NoAdapterShowsTheRenderer",
             machine("PRETTY_NAME=\"Fedora Linux 40 (Workstation Edition)\"\n", cpuinfoTwoThreads),
             {QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), 512ull << 20},
             {QStringLiteral("Fedora Linux 40 (Workstation Edition) (Linux 6.1.0-18-amd64) x86_64"),
              QStringLiteral("名称: llvmpipe (LLVM 15.0.6, 256 bits) | VRAM: 512MB\n\n") + monitorText,
              ryzen, QStringLiteral("15 GB")}},
        Case{"UnknownCardWithoutDriver",
             with(machine("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", cpuinfoTwoThreads),
                  {{"sys/bus/pci/devices/0000:01:00.0/class", "0x038000\n"},
                   {"sys/bus/pci/devices/0000:01:00.0/vendor", "0x1af4\n"},
                   {"sys/bus/pci/devices/0000:01:00.0/device", "0x1050\n"}}),
             {QStringLiteral("never shown"), 0},
             {QStringLiteral("Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64) x86_64"),
              QStringLiteral("名称: PCI 1af4:1050\n驱动: 无\n设备: PCI 0000:01:00.0 [1af4:1050]\n\n") +
                  monitorText,
              ryzen, QStringLiteral("15 GB")}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// This machine's files and screens (a test display: its monitor is listed).
TEST(SystemInfoTexts, ThisMachineFillsEveryText)
{
    // Runs against this machine's real files and screens, so a display with at least one monitor
    // and a readable memory status are needed.
    const SystemInfoTexts texts = systemInfoTexts();
    EXPECT_FALSE(texts.system.isEmpty());
    // This holds on both paths, adapter and renderer, as long as one of them yields a name.
    EXPECT_TRUE(texts.graphics.startsWith(QStringLiteral("名称: "))) << texts.graphics.toStdString();
    EXPECT_TRUE(texts.graphics.contains(QStringLiteral("\n显示器:"))) << texts.graphics.toStdString();
    EXPECT_TRUE(texts.cpu.contains(QStringLiteral("逻辑处理器:"))) << texts.cpu.toStdString();
    EXPECT_TRUE(texts.memory.endsWith(QStringLiteral(" GB"))) << texts.memory.toStdString();
}

} // namespace
