#pragma once

// A sysfs and /dev tree of graphics cards in a temporary folder, for the
// device layer of the encoder module (VCE_ENCODER_SYSFS_ROOT points at it).
//
// Laid out like the kernel's: the device folder
// <root>/sys/devices/pci0000:00/<slot>/ holds vendor, device,
// subsystem_device, revision, uevent (PCI_SLOT_NAME), the optional label and
// drm/<card>, drm/<renderD*>; <root>/sys/class/drm/<card> links to
// drm/<card>, whose "device" links back to the device folder. The render
// node <root>/dev/dri/<renderD*> is a regular file, which the runtime
// stand-in takes for a simulated device: its text "codecs=h264,h265" names
// the codecs it can encode ("codecs=" none).

#include <QTemporaryDir>

#include <cstdint>
#include <string>

class DrmFixtureTree {
public:
    // An empty root (no sys/class/drm yet: a machine without DRM).
    DrmFixtureTree();
    ~DrmFixtureTree();

    DrmFixtureTree(const DrmFixtureTree &) = delete;
    DrmFixtureTree &operator=(const DrmFixtureTree &) = delete;

    // A card on a PCI slot ("0000:03:00.0"). Cards on the same slot share
    // the device folder. renderNode ("renderD128") may be empty: no render
    // node. codecs goes to the render node file as "codecs=<codecs>". An
    // empty label writes no label file.
    void addCard(const std::string &name, uint32_t vendor, uint32_t device,
                 uint32_t subsystem, uint32_t revision, const std::string &slot,
                 const std::string &renderNode, const std::string &codecs,
                 const std::string &label = std::string());
    // A connector entry "<card>-<name>" (e.g. "card0-DP-1") below the card.
    void addConnector(const std::string &card, const std::string &name);

    // The standard machine:
    //   card0  AMD 0x1002:0x7f01 sub 0x0e3a rev 0xc1, 0000:03:00.0,
    //          renderD128 "h264,h265", label "Fixture Graphics A"
    //   card0-DP-1 (connector)
    //   card1  AMD 0x1002:0x7f02 sub 0x0123 rev 0xc2, 0000:0a:00.0,
    //          renderD129 "h264" (no H.265), no label
    //   card2  Intel 0x8086:0x4f01, 0000:00:02.0, renderD130
    //   card3  a second card of 0000:03:00.0 (same render node renderD128)
    void addStandardCards();

    // Names and ids the standard machine's adapters get in the device layer.
    static const char *const StandardFirstName;  // card0
    static const char *const StandardSecondName; // card1 (H.264 only)
    static constexpr int32_t StandardFirstId = 0x0300;  // 0000:03:00.0
    static constexpr int32_t StandardSecondId = 0x0a00; // 0000:0a:00.0

    std::string root() const;
    std::string renderNodePath(const std::string &renderNode) const;

    // Sets VCE_ENCODER_SYSFS_ROOT to root() until destruction (restoring
    // the previous value).
    void exportAsSysfsRoot();

private:
    std::string deviceFolder(const std::string &slot) const;

    QTemporaryDir dir;
    bool exported = false;
    bool hadPrevious = false;
    std::string previous;
};
