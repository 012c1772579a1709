#include "processidentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace frameshare {

uint64_t processStartTime(pid_t pid)
{
	if (pid <= 0)
		return 0;
	char path[64];
	std::snprintf(path, sizeof(path), "/proc/%d/stat", (int)pid);
	int fd = ::open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	char buf[1024];
	ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
	::close(fd);
	if (n <= 0)
		return 0;
	buf[n] = 0;
	// The command name may hold blanks and parentheses: fields count
	// from the last ')'. The start time is field 22; after ')' comes
	// field 3.
	char *p = std::strrchr(buf, ')');
	if (!p)
		return 0;
	p++;
	while (*p == ' ')
		p++;
	// A zombie has ended; only its parent has not collected it yet.
	if (*p == 'Z' || *p == 'X')
		return 0;
	for (int field = 3; field < 22; field++) {
		while (*p == ' ')
			p++;
		while (*p && *p != ' ')
			p++;
		if (!*p)
			return 0;
	}
	return std::strtoull(p, nullptr, 10);
}

bool processIsSame(pid_t pid, uint64_t startTime)
{
	uint64_t now = processStartTime(pid);
	return now != 0 && now == startTime;
}

} // namespace frameshare
