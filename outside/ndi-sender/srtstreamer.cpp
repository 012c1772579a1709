/*
 * Streams pictures and sound to a single SRT receiver at a time. The constructor checks the
 * encoder and the port at once, then starts a worker thread that runs run(). run() probes the
 * port, notes it in ownports, and opens an FFmpeg SRT listener that blocks until a receiver
 * connects or stopping is set. serve() then drains the queues into a TsEncoder until the receiver
 * leaves or a write fails. pushVideo and pushAudio, called from producer threads, copy into
 * bounded deques under mutex and notify wake, and they return at once while connected is false.
 * The destructor sets stopping, which ends every wait and makes the interrupt callback cut short
 * any blocking FFmpeg call.
 */
#include "srtstreamer.h"

#include "ownports.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <util/base.h>
#include <util/platform.h>
#include <util/threading.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Unlike pictures, which are bounded by kMaxQueuedPictures and drop the new one, a full sound
// queue drops its oldest entry.
constexpr size_t kMaxQueuedSounds = 64; // about 1.4 s at 48 kHz
constexpr int kRetryMs = 2000;
// Used instead of kRetryMs when ownports says this process's own earlier listener may still hold
// the port, so a filter added again comes up soon after that socket closes.
constexpr int kPredecessorRetryMs = 100;
// The niceness run() sets for its own thread; a higher value means a lower priority.
constexpr int kEncoderNice = 5;
// A drop run ends after this long without a drop.
constexpr uint64_t kDropQuietNs = 1000000000ull;

// Turns an FFmpeg error code into readable text for state reasons.
std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// An empty address means every interface, given as the IPv4 wildcard both to the probe bind and to
// the SRT URL.
std::string listenAddress(const std::string &address)
{
    return address.empty() ? "0.0.0.0" : address;
}

} // namespace

// Probes by binding a throwaway UDP socket and closing it at once. On failure why is always set
// and must not be null; on success it is left untouched.
bool udpPortFree(const std::string &address, int port, std::string *why)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(uint16_t(port));
    // inet_pton returns 1 only for a well-formed dotted IPv4 address, so host names and IPv6 text
    // are reported as not valid.
    if (port <= 0 || port > 65535 ||
        inet_pton(AF_INET, listenAddress(address).c_str(), &where.sin_addr) != 1) {
        *why = "the address " + listenAddress(address) + ":" + std::to_string(port) +
               " is not valid";
        return false;
    }
    // Bound without SO_REUSEADDR, so that any socket already on the port
    // (the SRT library's own set it) makes this fail.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        *why = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    const bool bound = bind(probe, reinterpret_cast<sockaddr *>(&where), sizeof(where)) == 0;
    // errno is saved before close(), which may overwrite it.
    const int error = errno;
    ::close(probe);
    if (bound)
        return true;
    // EADDRINUSE can also come from this process's own lingering listener; setPortBusy tells the
    // two cases apart through ownports.
    if (error == EADDRINUSE)
        *why = "port " + std::to_string(port) + " is taken by another program";
    else
        *why = "port " + std::to_string(port) + " cannot be used: " + std::strerror(error);
    return false;
}

// The state is set before the worker starts, so state() is meaningful when this returns. On
// encoder failure no worker is made, so the destructor skips the join and holdsPort stays false.
// The wait returned by setPortBusy is ignored here because the worker probes again at once.
SrtStreamer::SrtStreamer(const SrtStreamerSettings &settings) : settings(settings)
{
    std::string why;
    if (!TsEncoder::usable(settings.encoder, &why)) {
        setState(NetworkState::EncoderFailed, why);
        return; // nothing to stream
    }
    if (!udpPortFree(settings.address, settings.port, &why))
        setPortBusy(why);
    else
        setState(NetworkState::Listening);
    worker = std::thread([this]() { run(); });
}

// stopping is set under the mutex so that a thread in waitForStop or in serve's wait cannot miss
// it between checking its predicate and sleeping. The port is released in ownports only after the
// join, when io is closed, which starts its linger window.
SrtStreamer::~SrtStreamer()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
    if (holdsPort)
        ownports::released(settings.port);
}

// Example: a filter removed and added again on the same port within 20 s of the release finds the
// bind failing while heldHere is true, so it reports PortClosing and retries every 100 ms instead
// of reporting PortTaken and retrying every 2 s.
int SrtStreamer::setPortBusy(const std::string &why)
{
    if (ownports::heldHere(settings.port)) {
        setState(NetworkState::PortClosing, "port " + std::to_string(settings.port) +
                                                " is still let go of by this program's "
                                                "previous listener");
        return kPredecessorRetryMs;
    }
    setState(NetworkState::PortTaken, why);
    return kRetryMs;
}

// FFmpeg polls this during blocking I/O; a nonzero result asks it to give up, which is how the
// destructor frees a waiting avio_open2. Only the atomic is read, without the mutex.
int SrtStreamer::interrupted(void *self)
{
    return static_cast<SrtStreamer *>(self)->stopping ? 1 : 0;
}

NetworkState SrtStreamer::state() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

bool SrtStreamer::isUp() const
{
    const NetworkState now = state();
    return now == NetworkState::Listening || now == NetworkState::Connected;
}

// The final return covers a value outside the listed enumerators.
std::string SrtStreamer::stateText() const
{
    std::lock_guard<std::mutex> lock(mutex);
    switch (current) {
    case NetworkState::Listening:
        return "waiting for a network receiver on port " + std::to_string(settings.port);
    case NetworkState::Connected:
        return "streaming to a network receiver on port " + std::to_string(settings.port);
    case NetworkState::PortTaken:
    case NetworkState::PortClosing:
    case NetworkState::ListenFailed:
    case NetworkState::EncoderFailed:
        return reason;
    }
    return reason;
}

// Once anything has been logged, a repeat of the same state and reason does nothing; stateLogged
// makes the very first call log even when it matches the initial Listening with an empty reason.
void SrtStreamer::setState(NetworkState next, const std::string &why)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stateLogged && next == current && why == reason)
        return;
    // A listener that keeps failing the same way is retried quietly: one
    // line for the failure, none for each retry.
    const bool quiet = (next == NetworkState::Listening && current == NetworkState::ListenFailed) ||
                       (next == NetworkState::ListenFailed && why == lastListenFailure);
    if (next == NetworkState::ListenFailed)
        lastListenFailure = why;
    else if (next == NetworkState::Connected)
        lastListenFailure.clear();
    stateLogged = true;
    current = next;
    reason = why;
    if (quiet)
        return;
    const char *name = settings.name.c_str();
    switch (next) {
    case NetworkState::Listening:
        blog(LOG_INFO, "[ndi-sender] '%s': listening for SRT receivers on %s:%d", name,
             listenAddress(settings.address).c_str(), settings.port);
        break;
    case NetworkState::Connected:
        blog(LOG_INFO, "[ndi-sender] '%s': a receiver connected", name);
        break;
    case NetworkState::PortClosing:
        blog(LOG_INFO, "[ndi-sender] '%s': waiting for the port: %s", name, why.c_str());
        break;
    default:
        blog(LOG_WARNING, "[ndi-sender] '%s': not streaming on the network: %s", name,
             why.c_str());
        break;
    }
}

// The result tells whether stopping was set; run() ignores it and relies on its loop condition.
bool SrtStreamer::waitForStop(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this]() { return bool(stopping); });
    return stopping;
}

// Picture buffers go to spare so pushVideo can reuse their allocations.
void SrtStreamer::clearQueues()
{
    std::lock_guard<std::mutex> lock(mutex);
    while (!pictures.empty()) {
        spare.push_back(std::move(pictures.front()));
        pictures.pop_front();
    }
    sounds.clear();
}

void SrtStreamer::run()
{
    os_set_thread_name("ndi-encoder");
    // Below libobs's threads, so that on a busy machine the picture on the
    // screens keeps its pace and the stream drops pictures instead; the
    // encoder's worker threads inherit it.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kEncoderNice);
    // FFmpeg's SRT latency option is in microseconds, so 80 ms becomes latency=80000; pkt_size
    // 1316 is seven 188-byte TS packets.
    const std::string url = "srt://" + listenAddress(settings.address) + ":" +
                            std::to_string(settings.port) +
                            "?mode=listener&transtype=live&pkt_size=1316&latency=" +
                            std::to_string(settings.latencyMs * 1000);
    const AVIOInterruptCB interrupt{interrupted, this};
    while (!stopping) {
        std::string why;
        if (!udpPortFree(settings.address, settings.port, &why)) {
            waitForStop(setPortBusy(why));
            continue;
        }
        // The port is noted once per streamer and released only in the destructor, so heldHere
        // stays true between receivers.
        if (!holdsPort) {
            ownports::taken(settings.port);
            holdsPort = true;
        }
        setState(NetworkState::Listening);
        // Made after the first successful probe and kept for every later receiver.
        if (!announcer)
            announcer = std::make_unique<MdnsAnnouncer>(settings.name, settings.port);
        AVIOContext *io = nullptr;
        // Waits for a receiver (or until stopping).
        const int result = avio_open2(&io, url.c_str(), AVIO_FLAG_WRITE, &interrupt, nullptr);
        // Checked before result, because an interrupted open also fails and must not be reported
        // as ListenFailed.
        if (stopping) {
            avio_closep(&io);
            break;
        }
        if (result < 0) {
            setState(NetworkState::ListenFailed,
                     "the SRT listener could not be opened: " + errorText(result));
            waitForStop(kRetryMs);
            continue;
        }
        setState(NetworkState::Connected);
        const std::string ended = serve(io);
        // connected is cleared so producers stop queuing; the leftovers are then dropped so the
        // next receiver does not start with stale frames.
        connected = false;
        clearQueues();
        avio_closep(&io);
        if (!stopping)
            blog(LOG_INFO, "[ndi-sender] '%s': the receiver left (%s)", settings.name.c_str(),
                 ended.c_str());
    }
}

// Example: the drop count goes from 0 to 3, so one warning is logged and dropping is set; no more
// lines while the count keeps moving; once it has stayed at 3 for over a second, one info line
// reports 3 in all. serve() calls this at least every 200 ms.
void SrtStreamer::logDrops(DropLog &log)
{
    const uint64_t now = os_gettime_ns();
    const uint64_t total = dropped;
    if (total != log.seen) {
        if (!log.dropping)
            blog(LOG_WARNING,
                 "[ndi-sender] '%s': the network receiver does not keep up; "
                 "pictures are dropped",
                 settings.name.c_str());
        log.dropping = true;
        log.seen = total;
        log.quietSince = now;
    } else if (log.dropping && now - log.quietSince > kDropQuietNs) {
        log.dropping = false;
        blog(LOG_INFO, "[ndi-sender] '%s': pictures flow again (%llu dropped in all)",
             settings.name.c_str(), static_cast<unsigned long long>(total));
    }
}

// The encoder opens on the first picture, whose size it needs, and reads soundExpected only then.
// Sound that arrives before that picture is discarded, and drops.seen starts at the current total
// so earlier drops are not reported.
std::string SrtStreamer::serve(AVIOContext *io)
{
    std::string ended = "the sender stopped";
    TsEncoder encoder(settings.encoder);
    bool opened = false;
    DropLog drops;
    drops.seen = dropped;
    connected = true;
    while (!stopping) {
        Picture picture;
        Sound sound;
        bool havePicture = false, haveSound = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(200), [this]() {
                return stopping || !pictures.empty() || !sounds.empty();
            });
            if (stopping)
                break;
            // The older of the two queue heads goes first.
            if (!pictures.empty() &&
                (sounds.empty() || pictures.front().timeNs <= sounds.front().timeNs)) {
                picture = std::move(pictures.front());
                pictures.pop_front();
                havePicture = true;
            } else if (!sounds.empty()) {
                sound = std::move(sounds.front());
                sounds.pop_front();
                haveSound = true;
            }
        }
        logDrops(drops);

        bool ok = true;
        if (havePicture) {
            if (!opened) {
                ok = opened = encoder.open(io, int(picture.width), int(picture.height),
                                           soundExpected);
                if (!opened)
                    setState(NetworkState::EncoderFailed, encoder.error());
            }
            if (ok)
                ok = encoder.writeVideo(picture.pixels.data(), int(picture.width * 4),
                                        int(picture.width), int(picture.height),
                                        picture.timeNs);
            if (ok)
                sent++;
            // The buffer is returned to spare whether or not the write succeeded.
            std::lock_guard<std::mutex> lock(mutex);
            spare.push_back(std::move(picture));
        } else if (haveSound && opened) {
            const float *planes[2];
            const int channels = settings.encoder.channels;
            // Samples are stored channel after channel, so plane c begins at c * frames; planes
            // holds two pointers.
            for (int channel = 0; channel < channels; ++channel)
                planes[channel] = sound.samples.data() + size_t(channel) * sound.frames;
            ok = encoder.writeAudio(planes, int(sound.frames), sound.timeNs);
        }
        // A failed open or write ends serve with the encoder's error; run() then closes io and
        // listens again.
        if (!ok) {
            ended = encoder.error();
            break;
        }
    }
    if (drops.dropping)
        blog(LOG_INFO, "[ndi-sender] '%s': %llu pictures dropped in all",
             settings.name.c_str(), static_cast<unsigned long long>(uint64_t(dropped)));
    return ended;
}

// When the queue is full, the new picture is dropped and counted. The copy happens outside the
// lock so the worker is not held up.
void SrtStreamer::pushVideo(const uint8_t *bgra, uint32_t linesize, uint32_t width,
                            uint32_t height, uint64_t timeNs)
{
    if (!connected)
        return;
    Picture picture;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (pictures.size() >= kMaxQueuedPictures) {
            dropped++;
            return;
        }
        if (!spare.empty()) {
            picture = std::move(spare.back());
            spare.pop_back();
        }
    }
    // Rows are copied one at a time to strip linesize padding: width 320 gives 1280-byte rows
    // whatever linesize is.
    const size_t row = size_t(width) * 4;
    picture.pixels.resize(row * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(picture.pixels.data() + row * y, bgra + size_t(linesize) * y, row);
    picture.width = width;
    picture.height = height;
    picture.timeNs = timeNs;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pictures.push_back(std::move(picture));
    }
    wake.notify_one();
}

void SrtStreamer::pushAudio(const float *const *planes, int channels, uint32_t frames,
                            uint64_t timeNs)
{
    if (!connected || channels <= 0 || frames == 0)
        return;
    const int wanted = settings.encoder.channels;
    Sound sound;
    sound.frames = frames;
    sound.timeNs = timeNs;
    sound.samples.resize(size_t(wanted) * frames);
    for (int channel = 0; channel < wanted; ++channel) {
        // A mono source feeds both sides.
        const float *from = planes[std::min(channel, channels - 1)];
        std::copy(from, from + frames, sound.samples.data() + size_t(channel) * frames);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (sounds.size() >= kMaxQueuedSounds)
            sounds.pop_front(); // the oldest sound is the least useful
        sounds.push_back(std::move(sound));
    }
    wake.notify_one();
}
