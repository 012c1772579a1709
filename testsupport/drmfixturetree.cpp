/*
 * Builds a fake sysfs and /dev tree inside a temporary folder. addCard writes PCI attribute files
 * into the slot's device folder. It then makes drm/<card> and, optionally, drm/<renderNode>
 * folders with "device" links back to the device folder, class/drm links to them, and a
 * render-node file under dev/dri. addConnector finds a card's real folder by resolving its
 * class/drm link, so that card must be added first. exportAsSysfsRoot saves the environment
 * variable's earlier value once, and the destructor restores it.
 */
#include "drmfixturetree.h"

#include "textfiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

const char *const DrmFixtureTree::StandardFirstName =
    "Fixture Graphics A (VEN_1002/DEV_7f01/SUB_0e3a/REV_00c1)";
const char *const DrmFixtureTree::StandardSecondName =
    "AMD Radeon Graphics [0000:0a:00.0] (VEN_1002/DEV_7f02/SUB_0123/REV_00c2)";

namespace {

std::string hexText(uint32_t value, int digits)
{
    char text[16];
    // The digit count is a zero-padded minimum width: (0x1002, 4) gives "0x1002\n" and (0xc1, 2)
    // gives "0xc1\n". Sixteen bytes hold "0x", eight hex digits, the newline and the NUL.
    std::snprintf(text, sizeof(text), "0x%0*x\n", digits, value);
    return text;
}

void link(const fs::path &target, const fs::path &at)
{
    fs::create_directories(at.parent_path());
    std::error_code error;
    // Clears any old entry so adding the same card or slot again replaces the link; creating a
    // symlink over an existing path would throw. The error is ignored when nothing was there.
    fs::remove(at, error);
    // The link is relative to its own folder: for deviceDir/drm/card0/device pointing at
    // deviceDir, the target is "../..".
    fs::create_directory_symlink(fs::relative(target, at.parent_path()), at);
}

} // namespace

DrmFixtureTree::DrmFixtureTree()
{
    // Throws so that no object ever exists without its folder.
    if (!dir.isValid())
        throw std::runtime_error("cannot create the DRM fixture folder");
}

DrmFixtureTree::~DrmFixtureTree()
{
    // Leaves the environment alone unless exportAsSysfsRoot ran.
    if (!exported)
        return;
    if (hadPrevious)
        setenv("VCE_ENCODER_SYSFS_ROOT", previous.c_str(), 1);
    else
        unsetenv("VCE_ENCODER_SYSFS_ROOT");
}

std::string DrmFixtureTree::root() const
{
    return dir.path().toStdString();
}

std::string DrmFixtureTree::renderNodePath(const std::string &renderNode) const
{
    return root() + "/dev/dri/" + renderNode;
}

std::string DrmFixtureTree::deviceFolder(const std::string &slot) const
{
    return root() + "/sys/devices/pci0000:00/" + slot;
}

void DrmFixtureTree::addCard(const std::string &name, uint32_t vendor, uint32_t device,
                             uint32_t subsystem, uint32_t revision,
                             const std::string &slot, const std::string &renderNode,
                             const std::string &codecs, const std::string &label)
{
    const fs::path deviceDir = deviceFolder(slot);
    writeTextFile(deviceDir / "vendor", hexText(vendor, 4));
    writeTextFile(deviceDir / "device", hexText(device, 4));
    writeTextFile(deviceDir / "subsystem_device", hexText(subsystem, 4));
    writeTextFile(deviceDir / "revision", hexText(revision, 2));
    writeTextFile(deviceDir / "uevent",
                  "DRIVER=fixture\nPCI_CLASS=30000\nPCI_SLOT_NAME=" + slot +
                      "\nMODALIAS=pci:fixture\n");
    if (!label.empty())
        writeTextFile(deviceDir / "label", label + "\n");

    const fs::path cardDir = deviceDir / "drm" / name;
    fs::create_directories(cardDir);
    // Every card gets the same "226:0", whatever its name.
    writeTextFile(cardDir / "dev", "226:0\n");
    link(deviceDir, cardDir / "device");
    link(cardDir, fs::path(root()) / "sys/class/drm" / name);

    if (!renderNode.empty()) {
        const fs::path renderDir = deviceDir / "drm" / renderNode;
        fs::create_directories(renderDir);
        link(deviceDir, renderDir / "device");
        link(renderDir, fs::path(root()) / "sys/class/drm" / renderNode);
        writeTextFile(renderNodePath(renderNode), "codecs=" + codecs + "\n");
    }
}

void DrmFixtureTree::addConnector(const std::string &card, const std::string &name)
{
    const fs::path cardLink = fs::path(root()) / "sys/class/drm" / card;
    // canonical follows the class/drm link and throws when the card was never added.
    const fs::path connectorDir = fs::canonical(cardLink) / (card + "-" + name);
    fs::create_directories(connectorDir);
    writeTextFile(connectorDir / "status", "connected\n");
    link(connectorDir, fs::path(root()) / "sys/class/drm" / (card + "-" + name));
}

void DrmFixtureTree::addStandardCards()
{
    addCard("card0", 0x1002, 0x7f01, 0x0e3a, 0xc1, "0000:03:00.0", "renderD128",
            "h264,h265", "Fixture Graphics A");
    addConnector("card0", "DP-1");
    addCard("card1", 0x1002, 0x7f02, 0x0123, 0xc2, "0000:0a:00.0", "renderD129", "h264");
    addCard("card2", 0x8086, 0x4f01, 0x2212, 0x08, "0000:00:02.0", "renderD130",
            "h264,h265");
    // card3 repeats card0's slot and render node. It rewrites the same attribute and render-node
    // files and re-creates the renderD128 links, so one device folder ends up holding two cards
    // that share that node.
    addCard("card3", 0x1002, 0x7f01, 0x0e3a, 0xc1, "0000:03:00.0", "renderD128",
            "h264,h265", "Fixture Graphics A");
}

void DrmFixtureTree::exportAsSysfsRoot()
{
    if (!exported) {
        // The old value is saved only on the first call, so a second call cannot record this
        // tree's own root as the value to restore.
        const char *old = std::getenv("VCE_ENCODER_SYSFS_ROOT");
        hadPrevious = old != nullptr;
        previous = old ? old : "";
        exported = true;
    }
    setenv("VCE_ENCODER_SYSFS_ROOT", root().c_str(), 1);
}
