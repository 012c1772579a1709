/*
 * Opens the path only when it names a regular file, picks the PNG, JPEG or FFmpeg reader from the
 * file's first bytes, and hands that reader the open FILE and the caller's sink. The FILE is
 * closed when readPictureFile returns, whatever the outcome, and running out of memory while
 * decoding comes back as false.
 */
#include "picturefile.h"

#include "ffmpegpicturereader.h"
#include "jpegreader.h"
#include "pngreader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

namespace
{

struct FileCloser {
    void operator()(FILE *file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Only a regular file: opening a named pipe (or a device) could wait for
// ever, and reading one may never end.
File openRegularFile(const std::string &path)
{
    // O_NONBLOCK keeps open() from hanging on a FIFO that has no writer; it is cleared below once
    // fstat has shown a regular file, so reads block normally.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat status {
    };
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE *file = fdopen(fd, "rb");
    // No FILE owns the descriptor yet, so it is closed here.
    if (!file)
        close(fd);
    return File(file);
}

enum class Kind { Png, Jpeg, Other };

Kind kindOf(FILE *file)
{
    unsigned char head[8] = {};
    const size_t got = fread(head, 1, sizeof head, file);
    // Each reader starts again from the first byte and sees its own header.
    rewind(file);
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // PNG needs all eight bytes to match; a shorter file can still be taken as JPEG on three
    // bytes, and anything else goes to FFmpeg.
    if (got == sizeof head && memcmp(head, png, sizeof png) == 0)
        return Kind::Png;
    if (got >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff)
        return Kind::Jpeg;
    return Kind::Other;
}

} // namespace

bool readPictureFile(const std::string &path, RowSink &sink)
{
    File file = openRegularFile(path);
    if (!file || sink.abandoned())
        return false;
    try {
        switch (kindOf(file.get())) {
        case Kind::Png:
            return readPng(file.get(), sink);
        case Kind::Jpeg:
            return readJpeg(file.get(), sink);
        case Kind::Other:
            return readWithFfmpeg(file.get(), sink);
        }
    } catch (const std::bad_alloc &) {
        // A picture too large for the memory left.
    }
    return false;
}
