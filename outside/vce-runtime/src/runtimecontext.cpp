/*
 * Binds a context to a descriptor the caller opened, records what kind of device it is, answers
 * device queries for encoders and allocates surfaces and buffers in host memory. InitDRM picks the
 * kind from fstat. A character device becomes Real and keeps its /proc path. A regular file
 * becomes Simulated, with a codec set parsed from its text. The kind, path and codec set share one
 * mutex, and InitDRM and Terminate also flip the shared MemoryDomain's bound flag. InitDRM must
 * follow construction or Terminate; a second call without Terminate is refused.
 */
#include "runtimecontext.h"
#include "hostbuffer.h"
#include "hostsurface.h"
#include "runtimetrace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vcert {

using namespace amf;

namespace {

constexpr const wchar_t *Scope = L"Context";
// Reading stops once the text reaches 64 KiB, but whole chunks of up to 4096 bytes are appended,
// so the text can grow to 65535 + 4096 = 69631 bytes.
constexpr size_t MaxDeviceText = 64 * 1024;

std::string trim(const std::string &text)
{
    const char *space = " \t\r\n";
    // Only space, tab, CR and LF count as space; a line made only of these returns "" before
    // substr could see npos.
    size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos)
        return "";
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

std::string lower(std::string text)
{
    // Each byte goes through unsigned char so tolower never gets a negative value from a high
    // byte.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string pathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    // readlink does not terminate its text, so the returned length builds the string; a failed or
    // empty link gives "".
    ssize_t length = readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

// Reads from the start without moving the caller's file offset.
bool readWhole(int fd, std::string *text)
{
    text->clear();
    char chunk[4096];
    off_t offset = 0;
    // The cap is checked before each read, so a larger file is cut short rather than failing.
    while (text->size() < MaxDeviceText) {
        ssize_t got = pread(fd, chunk, sizeof chunk, offset);
        // An interrupted read is tried again at the same offset.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        text->append(chunk, size_t(got));
        offset += got;
    }
    return true;
}

std::string joined(const std::set<std::string> &names)
{
    std::string out;
    for (const std::string &name : names)
        out += (out.empty() ? "" : ",") + name;
    return out.empty() ? "none" : out;
}

} // namespace

std::set<std::string> parseSimulatedCodecs(const std::string &text)
{
    // With no codecs line at all, the device can encode both.
    std::set<std::string> codecs{RuntimeContext::CodecH264, RuntimeContext::CodecH265};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line);
        size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        // The key is trimmed and lowercased before the match, so " Codecs =h264" counts; every
        // other key is ignored.
        if (lower(trim(line.substr(0, equals))) != "codecs")
            continue;
        // Each codecs line replaces the set, so the last one wins and "codecs=" leaves it empty.
        // Example: "codecs= H264, ,h265" gives {h264, h265}.
        codecs.clear();
        std::istringstream list(line.substr(equals + 1));
        std::string name;
        while (std::getline(list, name, ','))
            if (!trim(name).empty())
                codecs.insert(lower(trim(name)));
    }
    return codecs;
}

RuntimeContext::RuntimeContext() : domain(std::make_shared<MemoryDomain>()) {}

AMF_RESULT RuntimeContext::InitDRM(int renderNodeFd)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (kind != DeviceKind::None)
        return AMF_ALREADY_INITIALIZED;
    // F_GETFD fails on a descriptor that is not open, which is reported as a bad argument, not as
    // a missing device.
    if (renderNodeFd < 0 || fcntl(renderNodeFd, F_GETFD) == -1)
        return AMF_INVALID_ARG;
    struct stat info{};
    if (fstat(renderNodeFd, &info) != 0)
        return AMF_INVALID_ARG;
    const std::string nodePath = pathOfDescriptor(renderNodeFd);

    if (S_ISCHR(info.st_mode)) {
        kind = DeviceKind::Real;
        path = nodePath;
        // A real device keeps no codec set; deviceCanEncode answers true for it without looking at
        // one.
        codecs.clear();
        runtimeTrace(AMF_TRACE_INFO, Scope, "Bound to the DRM render node %s", path.c_str());
    } else if (S_ISREG(info.st_mode)) {
        std::string text;
        // Nothing has been changed yet, so on a read failure the context stays unbound.
        if (!readWhole(renderNodeFd, &text)) {
            runtimeTrace(AMF_TRACE_WARNING, Scope, "Simulated device %s is not readable: %s",
                         nodePath.c_str(), std::strerror(errno));
            return AMF_NO_DEVICE;
        }
        kind = DeviceKind::Simulated;
        // A simulated device has no render node path, so devicePath returns "" for it.
        path.clear();
        codecs = parseSimulatedCodecs(text);
        runtimeTrace(AMF_TRACE_INFO, Scope, "Bound to the simulated device %s (codecs: %s)",
                     nodePath.c_str(), joined(codecs).c_str());
    } else {
        runtimeTrace(AMF_TRACE_WARNING, Scope, "%s is not a render node",
                     nodePath.empty() ? "The descriptor" : nodePath.c_str());
        return AMF_NO_DEVICE;
    }
    // Reached only on success, after the kind is set.
    domain->setDeviceBound(true);
    return AMF_OK;
}

AMF_RESULT RuntimeContext::InitOpenCL(void *)
{
    return AMF_NOT_SUPPORTED;
}

AMF_RESULT RuntimeContext::GetCompute(AMF_MEMORY_TYPE, AMFCompute **compute)
{
    // The out pointer is cleared so the caller does not keep a stale interface.
    if (compute)
        *compute = nullptr;
    return AMF_NOT_SUPPORTED;
}

AMF_RESULT RuntimeContext::Terminate()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Calling this while unbound just resets the same fields; afterwards InitDRM can bind again.
    kind = DeviceKind::None;
    path.clear();
    codecs.clear();
    domain->setDeviceBound(false);
    return AMF_OK;
}

AMF_RESULT RuntimeContext::AllocSurface(AMF_MEMORY_TYPE type, AMF_SURFACE_FORMAT format,
                                        amf_int32 width, amf_int32 height, AMFSurface **surface)
{
    // Surfaces are created with the shared domain, so they see its bound flag as later InitDRM and
    // Terminate calls change it.
    return HostSurface::create(domain, type == AMF_MEMORY_UNKNOWN ? AMF_MEMORY_HOST : type,
                               format, width, height, surface);
}

AMF_RESULT RuntimeContext::AllocBuffer(AMF_MEMORY_TYPE type, size_t size, AMFBuffer **buffer)
{
    return HostBuffer::create(domain, type == AMF_MEMORY_UNKNOWN ? AMF_MEMORY_HOST : type, size,
                              buffer);
}

DeviceKind RuntimeContext::deviceKind() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return kind;
}

std::string RuntimeContext::devicePath() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return path;
}

bool RuntimeContext::deviceCanEncode(const std::string &codec) const
{
    std::lock_guard<std::mutex> lock(mutex);
    switch (kind) {
    case DeviceKind::Real: return true;
    // The lookup is exact and parsed names are lowercased, so the codec must be passed in
    // lowercase, as CodecH264 and CodecH265 are.
    case DeviceKind::Simulated: return codecs.count(codec) != 0;
    default: return false;
    }
}

} // namespace vcert
