#include "processidentity.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace frameshare
{

namespace
{

// Reads pid's start time into *start (0 for a zombie).
Liveness readStartTime(pid_t pid, uint64_t *start)
{
    *start = 0;
    if (pid <= 0)
        return Liveness::Gone;
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", (int)pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ESRCH ? Liveness::Gone : Liveness::Unknown;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
    const int readError = errno;
    ::close(fd);
    if (n < 0)
        return readError == ESRCH ? Liveness::Gone : Liveness::Unknown;
    if (n == 0)
        return Liveness::Unknown;
    buf[n] = 0;
    // The command name may hold blanks and parentheses: fields count
    // from the last ')'. The start time is field 22; after ')' comes
    // field 3.
    char *p = std::strrchr(buf, ')');
    if (!p)
        return Liveness::Unknown;
    p++;
    while (*p == ' ')
        p++;
    // A zombie has ended; only its parent has not collected it yet.
    if (*p == 'Z' || *p == 'X')
        return Liveness::Gone;
    for (int field = 3; field < 22; field++) {
        while (*p == ' ')
            p++;
        while (*p && *p != ' ')
            p++;
        if (!*p)
            return Liveness::Unknown;
    }
    *start = std::strtoull(p, nullptr, 10);
    return *start ? Liveness::Alive : Liveness::Unknown;
}

} // namespace

uint64_t processStartTime(pid_t pid)
{
    uint64_t start = 0;
    return readStartTime(pid, &start) == Liveness::Alive ? start : 0;
}

bool processIsSame(pid_t pid, uint64_t startTime)
{
    uint64_t now = processStartTime(pid);
    return now != 0 && now == startTime;
}

Liveness processLiveness(pid_t pid, uint64_t startTime)
{
    uint64_t now = 0;
    const Liveness found = readStartTime(pid, &now);
    if (found != Liveness::Alive)
        return found;
    return now == startTime ? Liveness::Alive : Liveness::Gone;
}

} // namespace frameshare
