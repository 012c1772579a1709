#pragma once

// Streams pictures and sound to one network receiver at a time: an SRT
// listener on a port, MPEG-TS with H.264 and AAC (see TsEncoder), encoded on
// a thread of its own. Once the listener is up the sender is announced by
// mDNS (see MdnsAnnouncer).
//
// Producers (libobs's graphics and audio threads) only copy into bounded
// queues and never wait for the network: when the queue is full the picture
// is dropped and counted. Nothing is queued while no receiver is connected.

#include "mdnsannouncer.h"
#include "tsencoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SrtStreamerSettings {
    std::string name;    // the sender's name, in log lines and the stream
    std::string address; // address to listen on; "" for every interface
    int port = 9710;
    int latencyMs = 80;  // SRT's receive latency
    TsEncoderSettings encoder;
};

enum class NetworkState {
    Listening,     // waiting for a receiver
    Connected,     // streaming to a receiver
    PortTaken,     // another program holds the port
    PortClosing,   // this program's previous listener still lets go of it
    ListenFailed,  // the listener could not be opened
    EncoderFailed, // the encoders cannot start
};

class SrtStreamer {
public:
    // Checks the encoders and the port at once (so that state() is known
    // when this returns), then listens on a thread of its own. A port that
    // another program holds is tried again every two seconds; one that a
    // listener of this process let go of a moment ago, every 100 ms.
    explicit SrtStreamer(const SrtStreamerSettings &settings);
    ~SrtStreamer(); // stops the thread; a receiver is disconnected

    SrtStreamer(const SrtStreamer &) = delete;
    SrtStreamer &operator=(const SrtStreamer &) = delete;

    // True while a receiver takes frames; producers may skip their work
    // otherwise.
    bool receiverConnected() const { return connected; }

    // Queues a BGRA picture shown at timeNs (libobs's clock).
    void pushVideo(const uint8_t *bgra, uint32_t linesize, uint32_t width,
                   uint32_t height, uint64_t timeNs);
    // Whether the next stream carries sound (true at first); a receiver
    // already connected keeps what it got.
    void setSoundExpected(bool expected) { soundExpected = expected; }
    // Queues planar float sound; channels beyond the encoder's are left out.
    void pushAudio(const float *const *planes, int channels, uint32_t frames,
                   uint64_t timeNs);

    NetworkState state() const;
    // The state in words, with the reason of a failure.
    std::string stateText() const;
    // Listening or streaming.
    bool isUp() const;

    uint64_t picturesSent() const { return sent; }
    uint64_t picturesDropped() const { return dropped; }

    // Bound of the picture queue.
    static constexpr size_t kMaxQueuedPictures = 3;

private:
    struct Picture {
        std::vector<uint8_t> pixels; // width * 4 bytes a row
        uint32_t width = 0, height = 0;
        uint64_t timeNs = 0;
    };
    struct Sound {
        std::vector<float> samples; // channel after channel
        uint32_t frames = 0;
        uint64_t timeNs = 0;
    };

    void run();
    // Streams to the receiver on io until it leaves or the streamer stops;
    // says why it ended.
    std::string serve(struct AVIOContext *io);
    bool waitForStop(int milliseconds);
    void setState(NetworkState next, const std::string &why = "");
    // Notes that the port is taken (why), by another program or by this
    // one's previous listener; gives the wait before trying again, ms.
    int setPortBusy(const std::string &why);
    void clearQueues();
    // Drops are logged when they start and when they have stopped.
    struct DropLog {
        bool dropping = false;
        uint64_t seen = 0;       // the drop count last looked at
        uint64_t quietSince = 0; // time of the last drop seen
    };
    void logDrops(DropLog &log);
    static int interrupted(void *self);

    const SrtStreamerSettings settings;
    std::unique_ptr<MdnsAnnouncer> announcer; // made on the worker
    std::thread worker;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Picture> pictures; // (M)
    std::vector<Picture> spare;   // (M) buffers for reuse
    std::deque<Sound> sounds;     // (M)
    NetworkState current = NetworkState::Listening; // (M)
    std::string reason;                             // (M)
    bool stateLogged = false;                       // (M)
    std::string lastListenFailure;                  // (M)
    bool holdsPort = false;                         // (worker) the port is noted as ours
    std::atomic<bool> stopping{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> soundExpected{true};
    std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> dropped{0};
};

// Whether a UDP port can be bound on address ("" for every interface);
// why says what stops it.
bool udpPortFree(const std::string &address, int port, std::string *why);
