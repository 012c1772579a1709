/*
 * Replaces the process by an exec of a program after marking the descriptors listed in
 * /proc/self/fd above standard error close-on-exec, so only the three standard streams reach the
 * new run.
 */
#include "relaunch.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace relaunch {

namespace {

// Every descriptor above standard error closes with the exec.
void closeOnExec()
{
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return;
    const int own = dirfd(fds);
    while (dirent *entry = readdir(fds)) {
        char *end = nullptr;
        const long fd = strtol(entry->d_name, &end, 10);
        // Skips non-numeric names such as "." and "..", the standard streams and the listing's own
        // descriptor, which closedir releases.
        if (*end != '\0' || fd <= STDERR_FILENO || fd == own)
            continue;
        const int flags = fcntl(int(fd), F_GETFD);
        if (flags >= 0)
            fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(fds);
}

} // namespace

void replaceProcess(const std::string &program)
{
    closeOnExec();
    char *const argv[] = {const_cast<char *>(program.c_str()), nullptr};
    // execv returns only on failure, and then replaceProcess simply returns.
    execv(program.c_str(), argv);
}

} // namespace relaunch
