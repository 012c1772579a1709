/*
 * Shares frames between processes through a file that both sides map: one header page, then two
 * page-aligned buffers, each big enough for one BGRA frame. FrameWriter creates the file, fills in
 * the header and stores the magic last. It writes frame n into buffer n % 2 while that buffer's
 * sequence counter is odd, then advances latest. FrameReader maps the file read-only, checks and
 * copies the geometry once, and copies the latest buffer. It keeps a copy only if the sequence was
 * even and unchanged around it, and tries up to kReadAttempts times. Every access to a mapping
 * goes through runGuarded, and both sides use fstat to check the file size, since another process
 * may cut the file short.
 */
#include "framefile.h"

#include "busfaultguard.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

namespace frameshare
{

namespace
{

constexpr uint32_t kFrameMagic = 0x46534646; // "FFSF"
constexpr uint32_t kFrameVersion = 1;
constexpr size_t kPage = 4096;
// After four tries in which the writer touched the buffer during the copy, read gives up and
// returns false.
constexpr int kReadAttempts = 4;

// The 64-byte alignment gives each buffer's counters their own cache line. sequence is even while
// the buffer is stable and odd while the writer is filling it.
struct alignas(64) BufferState {
    std::atomic<uint32_t> sequence;
    std::atomic<uint64_t> frame;
    std::atomic<uint64_t> timestampNs;
};

// Example: a 100x100 frame has 40,000 bytes, which rounds up to 10 pages (40,960).
// fileSizeFor(400, 100) is then 4096 + 2 × 40,960 = 86,016.
size_t roundToPage(size_t n) { return (n + kPage - 1) / kPage * kPage; }

size_t fileSizeFor(uint32_t stride, uint32_t height)
{
    return kPage + 2 * roundToPage(size_t(stride) * height);
}

// The largest frame file: two buffers of the largest frame.
const size_t kMaxFileSize = fileSizeFor(kMaxSide * 4, kMaxSide);

std::string systemError(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// Whether the file behind fd is still the one of that size in the folder.
bool fileIntact(int fd, size_t size)
{
    struct stat st;
    // st_nlink > 0 means the file still has a name in the folder. The size comparison catches a
    // file that was truncated or extended.
    return fstat(fd, &st) == 0 && st.st_nlink > 0 && st.st_size >= 0 && size_t(st.st_size) == size;
}

void copyRows(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch,
              uint32_t rowBytes, uint32_t rows)
{
    // When neither side has row padding the rows are contiguous, so one memcpy does. Otherwise
    // each row is copied on its own and the padding is skipped.
    if (dstPitch == rowBytes && srcPitch == rowBytes) {
        std::memcpy(dst, src, size_t(rowBytes) * rows);
        return;
    }
    for (uint32_t y = 0; y < rows; y++)
        std::memcpy(dst + size_t(y) * dstPitch, src + size_t(y) * srcPitch, rowBytes);
}

} // namespace

// Both processes map this layout, so it uses fixed-width fields only. closed and latest begin a
// fresh 64-byte line, followed by the two BufferStates.
struct FrameFileHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    uint32_t format;
    uint32_t alpha;
    uint32_t pad;
    uint64_t bufferOffset[2];
    uint64_t fileSize;
    alignas(64) std::atomic<uint32_t> closed;
    std::atomic<uint64_t> latest;
    BufferState buffers[2];
};
// Must fit one page, because the first buffer starts at offset kPage.
static_assert(sizeof(FrameFileHeader) <= kPage, "header fits one page");
// The counters live in memory shared between processes. An atomic that needed a lock would use a
// lock private to each process and give no ordering across them.
static_assert(std::atomic<uint64_t>::is_always_lock_free, "shared counters need lock-free atomics");

uint64_t monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Readers subtract these stamps from their own readings of the same clock, so the clock has to
    // be the same one on both sides.
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

std::unique_ptr<FrameWriter> FrameWriter::create(const std::string &path, uint32_t width,
                                                 uint32_t height, AlphaMode alpha,
                                                 std::string *error)
{
    // Zero or oversized sides are refused before any file is made. The same kMaxSide bound limits
    // what readers accept.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        *error = "no frame file of " + std::to_string(width) + "x" + std::to_string(height);
        return nullptr;
    }
    const uint32_t stride = width * 4;
    const size_t bufferSize = roundToPage(size_t(stride) * height);
    const size_t size = kPage + 2 * bufferSize;
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    // O_EXCL and O_NOFOLLOW make sure the file is new and never reached through a symlink. Mode
    // 0600 leaves it to this user.
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Left by a sender of an earlier registry; generations are
        // unique within one registry, so nobody uses it now.
        unlink(path.c_str());
        fd = ::open(path.c_str(), flags, 0600);
    }
    if (fd < 0) {
        *error = systemError("cannot create", path);
        return nullptr;
    }
    void *p = MAP_FAILED;
    // posix_fallocate reserves the pages now, so a full folder fails
    // here instead of with a bus error while writing a frame.
    int rc = ftruncate(fd, size) == 0 ? posix_fallocate(fd, 0, size) : errno;
    if (rc == 0)
        p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    else
        errno = rc;
    if (p == MAP_FAILED) {
        *error = systemError("cannot make", path);
        ::close(fd);
        // A file that could not be sized or mapped is removed, which leaves the name free.
        unlink(path.c_str());
        return nullptr;
    }
    auto *h = static_cast<FrameFileHeader *>(p);
    // The file sits in a shared folder, so another process could cut it short even while the
    // header is being filled in.
    const bool written = runGuarded([&] {
        h->version = kFrameVersion;
        h->width = width;
        h->height = height;
        h->stride = stride;
        h->format = kFormatBGRA;
        h->alpha = static_cast<uint32_t>(alpha);
        h->bufferOffset[0] = kPage;
        h->bufferOffset[1] = kPage + bufferSize;
        h->fileSize = size;
        std::atomic_thread_fence(std::memory_order_release);
        // Until this store the magic is 0, as in any new file, and FrameReader::open rejects the
        // file. A reader that loads the magic with acquire also sees every field written before
        // it.
        __atomic_store_n(&h->magic, kFrameMagic, __ATOMIC_RELEASE);
    });
    std::unique_ptr<FrameWriter> w(new FrameWriter);
    w->fd = fd;
    w->header = h;
    w->base = static_cast<uint8_t *>(p);
    w->mappedSize = size;
    w->frameWidth = width;
    w->frameHeight = height;
    w->stride = stride;
    w->bufferOffset[0] = kPage;
    w->bufferOffset[1] = kPage + bufferSize;
    if (!written) {
        *error = "cannot make " + path + ": cut short by another process";
        unlink(path.c_str());
        return nullptr;
    }
    return w;
}

// Only unmaps and closes; the file stays in the folder. Removing it is left to closeAndRemove.
FrameWriter::~FrameWriter()
{
    if (base)
        munmap(base, mappedSize);
    if (fd >= 0)
        ::close(fd);
}

// Also fails once the file has been unlinked, because fileIntact checks the link count.
bool FrameWriter::intact() const { return fileIntact(fd, mappedSize); }

uint64_t FrameWriter::publish(const uint8_t *pixels, uint32_t pitch)
{
    // 0 reports failure. Readers see a latest of 0 as "nothing yet", so it is never handed out as
    // a frame number.
    if (!intact())
        return 0;
    const uint64_t frame = latestFrame + 1;
    // Frame n goes to buffer n % 2: never the one holding the newest
    // frame, which readers may be copying.
    BufferState &b = header->buffers[frame % 2];
    uint8_t *dst = base + bufferOffset[frame % 2];
    const bool written = runGuarded([&] {
        uint32_t seq = b.sequence.load(std::memory_order_relaxed);
        b.sequence.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        b.frame.store(frame, std::memory_order_relaxed);
        copyRows(dst, stride, pixels, pitch, stride, frameHeight);
        b.timestampNs.store(monotonicNs(), std::memory_order_relaxed);
        // The even value, stored with release, publishes the pixels and the stamp. Only after that
        // does latest point readers at this buffer.
        b.sequence.store(seq + 2, std::memory_order_release);
        header->latest.store(frame, std::memory_order_release);
    });
    // Checked again because the file may have been cut during the copy. On failure latestFrame
    // stays where it was, so the next publish reuses the same number and buffer.
    if (!written || !intact())
        return 0;
    latestFrame = frame;
    return frame;
}

// Sets the closed flag with pwrite, not through a mapping, then unlinks the file. Readers polling
// closed() see the flag. Someone else may have already cut the file.
void FrameWriter::closeAndRemove(const std::string &path)
{
    // Non-blocking: whatever sits under the name, opening it never waits.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st;
        // Writes only into a regular file at least a page long, so the closed field lies inside
        // it.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) >= kPage) {
            // Written, not mapped: the file may be cut at any moment.
            const uint32_t closed = 1;
            if (pwrite(fd, &closed, sizeof(closed), offsetof(FrameFileHeader, closed)) !=
                ssize_t(sizeof(closed))) {
                // Nothing more to do: it is removed below all the same.
            }
        }
        ::close(fd);
    }
    unlink(path.c_str());
}

std::unique_ptr<FrameReader> FrameReader::open(const std::string &path, std::string *error)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO placed under the name; the S_ISREG check
    // below then rejects it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *error = systemError("cannot open", path);
        return nullptr;
    }
    struct stat st;
    // The size is bounded before mapping: larger than the header page and no larger than two
    // buffers of the biggest frame.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) <= kPage ||
        size_t(st.st_size) > kMaxFileSize) {
        ::close(fd);
        *error = "not a frame file: " + path;
        return nullptr;
    }
    const size_t size = size_t(st.st_size);
    void *p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        *error = systemError("cannot map", path);
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<FrameReader> r(new FrameReader);
    r->fd = fd;
    r->header = static_cast<const FrameFileHeader *>(p);
    r->base = static_cast<const uint8_t *>(p);
    r->mappedSize = size;

    // The geometry is taken once, here: the writer, or anyone else, may
    // change the header later, and no later read trusts it.
    uint32_t magic = 0, version = 0, width = 0, height = 0, stride = 0, format = 0, alpha = 0;
    uint64_t offsets[2] = {0, 0}, fileSize = 0;
    const FrameFileHeader *h = r->header;
    const bool copied = runGuarded([&] {
        magic = __atomic_load_n(&h->magic, __ATOMIC_ACQUIRE);
        version = h->version;
        width = h->width;
        height = h->height;
        stride = h->stride;
        format = h->format;
        alpha = h->alpha;
        offsets[0] = h->bufferOffset[0];
        offsets[1] = h->bufferOffset[1];
        fileSize = h->fileSize;
    });
    // Every field is checked against what width and height imply. Example: 100x100 must have
    // stride 400, size 86,016 and offsets 4096 and 45,056. The copy must also have completed
    // without a bus error.
    const bool valid = copied && magic == kFrameMagic && version == kFrameVersion && width > 0 &&
                       height > 0 && width <= kMaxSide && height <= kMaxSide &&
                       stride == width * 4 && format == kFormatBGRA &&
                       alpha <= uint32_t(AlphaMode::Opaque) && fileSize == size &&
                       fileSizeFor(stride, height) == size && offsets[0] == kPage &&
                       offsets[1] == kPage + roundToPage(size_t(stride) * height);
    if (!valid) {
        *error = "not a frame file: " + path;
        // r owns fd and the mapping, so returning here unmaps and closes them.
        return nullptr;
    }
    r->frameWidth = width;
    r->frameHeight = height;
    r->stride = stride;
    r->frameAlpha = static_cast<AlphaMode>(alpha);
    r->bufferOffset[0] = size_t(offsets[0]);
    r->bufferOffset[1] = size_t(offsets[1]);
    return r;
}

FrameReader::~FrameReader()
{
    if (base)
        munmap(const_cast<uint8_t *>(base), mappedSize);
    if (fd >= 0)
        ::close(fd);
}

bool FrameReader::intact() const
{
    struct stat st;
    // Compares only the size, not the link count. A removed file at full size can still be read,
    // and the closed flag is what tells readers it has ended.
    return fstat(fd, &st) == 0 && st.st_size >= 0 && size_t(st.st_size) == mappedSize;
}

bool FrameReader::closed() const
{
    if (!intact())
        return true;
    // Starts at 1, so a bus error during the load also counts as closed.
    uint32_t closedFlag = 1;
    runGuarded([&] { closedFlag = header->closed.load(std::memory_order_acquire); });
    return closedFlag != 0;
}

uint64_t FrameReader::latest() const
{
    // Stays 0 when the file has been cut short or the load hits a bus error; callers see this the
    // same as no frame yet.
    uint64_t n = 0;
    if (intact())
        runGuarded([&] { n = header->latest.load(std::memory_order_acquire); });
    return n;
}

bool FrameReader::read(uint8_t *dst, uint32_t width, uint32_t height, uint32_t pitch,
                       uint64_t *frame, uint64_t *timestampNs)
{
    // The caller's frame must match the file's size exactly. pitch may be larger than stride for
    // padded rows; for example width 100 needs pitch >= 400.
    if (!dst || width != frameWidth || height != frameHeight || pitch < stride || !intact())
        return false;
    for (int attempt = 0; attempt < kReadAttempts; attempt++) {
        enum { Retry, Copied, Nothing } outcome = Retry;
        uint64_t n = 0, stamp = 0;
        const bool survived = runGuarded([&] {
            n = header->latest.load(std::memory_order_acquire);
            if (n == 0) {
                outcome = Nothing;
                return;
            }
            const BufferState &b = header->buffers[n % 2];
            const uint32_t before = b.sequence.load(std::memory_order_acquire);
            // An odd sequence means the writer is mid-copy. A frame other than n means the buffer
            // already holds frame n + 2. Both leave the outcome at Retry.
            if ((before & 1) || b.frame.load(std::memory_order_relaxed) != n)
                return;
            stamp = b.timestampNs.load(std::memory_order_relaxed);
            copyRows(dst, pitch, base + bufferOffset[n % 2], stride, stride, frameHeight);
            // The acquire fence keeps the copy's reads before the second sequence load. If the
            // writer touched the buffer in between, the sequence differs and the copy is
            // discarded.
            std::atomic_thread_fence(std::memory_order_acquire);
            if (b.sequence.load(std::memory_order_relaxed) == before)
                outcome = Copied;
        });
        // A bus error ends the read at once without retrying; so does having no frame at all.
        if (!survived || outcome == Nothing)
            return false;
        if (outcome == Copied) {
            *frame = n;
            if (timestampNs)
                *timestampNs = stamp;
            return true;
        }
    }
    // After four retries dst may hold a mixed copy, and false tells the caller not to use it.
    return false;
}

} // namespace frameshare
