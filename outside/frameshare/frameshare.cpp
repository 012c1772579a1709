/*
 * Turns a send state into the text callers print, and picks the folder for the shared files from
 * the environment.
 */
#include "frameshare.h"

#include <cstdlib>

namespace frameshare
{

const char *sendStateText(SendState state)
{
    switch (state) {
    case SendState::Idle:
        return "not sending";
    case SendState::Sending:
        return "sending";
    case SendState::NoName:
        return "no sender name";
    case SendState::NameTaken:
        return "the name is held by another sender";
    case SendState::RegistryFull:
        return "the sender registry is full";
    case SendState::FolderUnusable:
        return "the shared folder cannot be used";
    case SendState::BadImage:
        return "the image cannot be sent";
    case SendState::ReadBackFailed:
        return "the picture could not be read back";
    case SendState::RegistryBusy:
        return "the sender registry is busy";
    }
    // Reached only for a value outside the listed states, such as one cast from another integer.
    return "unknown";
}

std::string folder()
{
    const char *dir = std::getenv(kFolderVariable);
    // An unset variable and an empty one both give the default folder.
    return dir && *dir ? std::string(dir) : std::string(kDefaultFolder);
}

} // namespace frameshare
