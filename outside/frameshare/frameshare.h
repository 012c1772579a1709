#pragma once

// Common values of the frame-sharing library.
//
// Senders and receivers meet through files in one folder (the environment
// variable FRAMESHARE_DIR, default /dev/shm): a registry file per namespace
// and user that lists the senders, and a frame file per sender generation
// that holds its two newest frames.

#include <cstdint>
#include <string>

namespace frameshare
{

constexpr const char *kFolderVariable = "FRAMESHARE_DIR";
constexpr const char *kDefaultFolder = "/dev/shm";
constexpr const char *kSpoutNamespace = "spout";

constexpr int kMaxSenders = 255;
constexpr unsigned kMaxNameBytes = 255;
// Format of every published frame: 4 bytes a pixel, B, G, R, A.
constexpr uint32_t kFormatBGRA = 0x41524742; // "BGRA"
// Largest side accepted for a frame.
constexpr unsigned kMaxSide = 16384;

enum class AlphaMode : uint32_t {
    Straight = 0,
    Premultiplied = 1,
    Opaque = 2,
};

// What a sender's last operation came to; callers log when it changes.
enum class SendState {
    Idle,           // nothing sent yet, or the sender was released
    Sending,        // the last frame was published
    NoName,         // no sender name set
    NameTaken,      // another live sender holds the name
    RegistryFull,   // the registry holds the most senders allowed
    FolderUnusable, // the folder or a file in it cannot be used
    BadImage,       // no pixels, a side of 0, too large, or a bad format
    ReadBackFailed, // the graphics read-back failed
    RegistryBusy,   // another process held the registry too long
};

const char *sendStateText(SendState state);

// The folder of the shared files (FRAMESHARE_DIR or /dev/shm).
std::string folder();

} // namespace frameshare
