#include "devices/sysfstext.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plugin
{
namespace API
{

std::string ReadSysfsText(const std::string &path, size_t limit)
{
    // A device is not even opened: opening one can act (a watchdog starts,
    // a tape rewinds). O_NONBLOCK and fstat cover an entry replaced between
    // the two looks: opening a FIFO for reading must not wait for a writer.
    struct stat entry {
    };
    if (::stat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode))
        return std::string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::string text;
    struct stat status {
    };
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        text.resize(limit);
        size_t filled = 0;
        while (filled < limit) {
            const ssize_t got = ::read(fd, &text[filled], limit - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += size_t(got);
        }
        text.resize(filled);
    }
    ::close(fd);
    return text;
}

} // namespace API
} // namespace Plugin
