#pragma once

// Reading a sysfs attribute as text. A device tree is outside input: an
// entry may be a FIFO, a device such as /dev/zero or a link to one, or a
// file far larger than any attribute. Only regular files are opened (a
// device's open may act on it), without blocking, and never more than a few
// kilobytes are read.

#include <cstddef>
#include <string>

namespace Plugin
{
namespace API
{

constexpr size_t SysfsTextLimit = 4096;

// The file's first `limit` bytes; empty when it is missing, unreadable or
// not a regular file.
std::string ReadSysfsText(const std::string &path, size_t limit = SysfsTextLimit);

} // namespace API
} // namespace Plugin
