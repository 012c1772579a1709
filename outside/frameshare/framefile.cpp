#include "framefile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace frameshare {

namespace {

constexpr uint32_t kFrameMagic = 0x46534646; // "FFSF"
constexpr uint32_t kFrameVersion = 1;
constexpr size_t kPage = 4096;
constexpr int kReadAttempts = 4;

struct alignas(64) BufferState {
	std::atomic<uint32_t> sequence;
	std::atomic<uint64_t> frame;
	std::atomic<uint64_t> timestampNs;
};

size_t roundToPage(size_t n)
{
	return (n + kPage - 1) / kPage * kPage;
}

} // namespace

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
static_assert(sizeof(FrameFileHeader) <= kPage, "header fits one page");
static_assert(std::atomic<uint64_t>::is_always_lock_free,
	      "shared counters need lock-free atomics");

uint64_t monotonicNs()
{
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

static std::string systemError(const std::string &what, const std::string &path)
{
	return what + " " + path + ": " + std::strerror(errno);
}

std::unique_ptr<FrameWriter> FrameWriter::create(const std::string &path,
						 uint32_t width,
						 uint32_t height,
						 AlphaMode alpha,
						 std::string *error)
{
	uint32_t stride = width * 4;
	size_t bufferSize = roundToPage((size_t)stride * height);
	size_t size = kPage + 2 * bufferSize;
	int fd = ::open(path.c_str(),
			O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0 && errno == EEXIST) {
		// Left by a sender of an earlier registry; generations are
		// unique within one registry, so nobody uses it now.
		unlink(path.c_str());
		fd = ::open(path.c_str(),
			    O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
			    0600);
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
		p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
			 0);
	else
		errno = rc;
	if (p == MAP_FAILED) {
		*error = systemError("cannot make", path);
		::close(fd);
		unlink(path.c_str());
		return nullptr;
	}
	::close(fd);
	auto *h = static_cast<FrameFileHeader *>(p);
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
	__atomic_store_n(&h->magic, kFrameMagic, __ATOMIC_RELEASE);
	std::unique_ptr<FrameWriter> w(new FrameWriter);
	w->header = h;
	w->base = static_cast<uint8_t *>(p);
	w->mappedSize = size;
	return w;
}

FrameWriter::~FrameWriter()
{
	if (base)
		munmap(base, mappedSize);
}

uint32_t FrameWriter::width() const
{
	return header->width;
}

uint32_t FrameWriter::height() const
{
	return header->height;
}

uint64_t FrameWriter::publish(const uint8_t *pixels, uint32_t pitch)
{
	uint64_t frame = header->latest.load(std::memory_order_relaxed) + 1;
	// Frame n goes to buffer n % 2: never the one holding the newest
	// frame, which readers may be copying.
	BufferState &b = header->buffers[frame % 2];
	uint8_t *dst = base + header->bufferOffset[frame % 2];
	uint32_t seq = b.sequence.load(std::memory_order_relaxed);
	b.sequence.store(seq + 1, std::memory_order_relaxed);
	std::atomic_thread_fence(std::memory_order_release);
	b.frame.store(frame, std::memory_order_relaxed);
	uint32_t rowBytes = header->stride;
	if (pitch == rowBytes) {
		std::memcpy(dst, pixels, (size_t)rowBytes * header->height);
	} else {
		for (uint32_t y = 0; y < header->height; y++)
			std::memcpy(dst + (size_t)y * rowBytes,
				    pixels + (size_t)y * pitch, rowBytes);
	}
	b.timestampNs.store(monotonicNs(), std::memory_order_relaxed);
	b.sequence.store(seq + 2, std::memory_order_release);
	header->latest.store(frame, std::memory_order_release);
	return frame;
}

void FrameWriter::closeAndRemove(const std::string &path)
{
	int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0)
		return;
	struct stat st;
	if (fstat(fd, &st) == 0 && (size_t)st.st_size >= kPage) {
		void *p = mmap(nullptr, kPage, PROT_READ | PROT_WRITE,
			       MAP_SHARED, fd, 0);
		if (p != MAP_FAILED) {
			auto *h = static_cast<FrameFileHeader *>(p);
			h->closed.store(1, std::memory_order_release);
			munmap(p, kPage);
		}
	}
	::close(fd);
	unlink(path.c_str());
}

std::unique_ptr<FrameReader> FrameReader::open(const std::string &path,
					       std::string *error)
{
	int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0) {
		*error = systemError("cannot open", path);
		return nullptr;
	}
	struct stat st;
	void *p = MAP_FAILED;
	if (fstat(fd, &st) == 0 && (size_t)st.st_size > kPage)
		p = mmap(nullptr, st.st_size, PROT_READ, MAP_SHARED, fd, 0);
	::close(fd);
	if (p == MAP_FAILED) {
		*error = "cannot map " + path;
		return nullptr;
	}
	auto *h = static_cast<FrameFileHeader *>(p);
	size_t bufferSize = roundToPage((size_t)h->stride * h->height);
	bool valid =
		__atomic_load_n(&h->magic, __ATOMIC_ACQUIRE) == kFrameMagic &&
		h->version == kFrameVersion && h->width > 0 &&
		h->height > 0 && h->width <= kMaxSide &&
		h->height <= kMaxSide && h->stride == h->width * 4 &&
		h->fileSize == (uint64_t)st.st_size &&
		h->bufferOffset[0] == kPage &&
		h->bufferOffset[1] == kPage + bufferSize &&
		kPage + 2 * bufferSize <= (size_t)st.st_size;
	if (!valid) {
		munmap(p, st.st_size);
		*error = "not a frame file: " + path;
		return nullptr;
	}
	std::unique_ptr<FrameReader> r(new FrameReader);
	r->header = h;
	r->base = static_cast<const uint8_t *>(p);
	r->mappedSize = st.st_size;
	return r;
}

FrameReader::~FrameReader()
{
	if (base)
		munmap(const_cast<uint8_t *>(base), mappedSize);
}

uint32_t FrameReader::width() const
{
	return header->width;
}

uint32_t FrameReader::height() const
{
	return header->height;
}

AlphaMode FrameReader::alpha() const
{
	return static_cast<AlphaMode>(header->alpha);
}

bool FrameReader::closed() const
{
	return header->closed.load(std::memory_order_acquire) != 0;
}

uint64_t FrameReader::latest() const
{
	return header->latest.load(std::memory_order_acquire);
}

bool FrameReader::read(uint8_t *dst, uint32_t pitch, uint64_t *frame,
		       uint64_t *timestampNs)
{
	uint32_t rowBytes = header->stride;
	for (int attempt = 0; attempt < kReadAttempts; attempt++) {
		uint64_t n = header->latest.load(std::memory_order_acquire);
		if (n == 0)
			return false;
		BufferState &b = header->buffers[n % 2];
		uint32_t before = b.sequence.load(std::memory_order_acquire);
		if (before & 1)
			continue;
		if (b.frame.load(std::memory_order_relaxed) != n)
			continue;
		uint64_t stamp = b.timestampNs.load(std::memory_order_relaxed);
		const uint8_t *src = base + header->bufferOffset[n % 2];
		if (pitch == rowBytes) {
			std::memcpy(dst, src, (size_t)rowBytes * header->height);
		} else {
			for (uint32_t y = 0; y < header->height; y++)
				std::memcpy(dst + (size_t)y * pitch,
					    src + (size_t)y * rowBytes,
					    rowBytes);
		}
		std::atomic_thread_fence(std::memory_order_acquire);
		if (b.sequence.load(std::memory_order_relaxed) != before)
			continue;
		*frame = n;
		if (timestampNs)
			*timestampNs = stamp;
		return true;
	}
	return false;
}

} // namespace frameshare
