#pragma once

// Plays one media file: a decoding thread fills short queues ahead of time,
// and the player thread hands each video frame and audio chunk to libobs
// when it is due, so that libobs shows it at once. Looping continues the
// timeline without a gap; pausing holds the timeline still.
//
// Control calls may come from any thread; they are carried out in order by
// the player thread. Output callbacks run on the player thread only, never
// after the player is destroyed.

#include <obs.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class MediaPlayer {
public:
    struct Output {
        // nullptr clears the picture.
        std::function<void(const obs_source_frame2 *)> video;
        std::function<void(const obs_source_audio *)> audio;
        std::function<void()> started;
        std::function<void()> ended;
    };

    struct Options {
        std::string path;
        bool looping = false;
        bool clearOnEnd = true;
        bool hwDecode = false;
        int decoderThreads = 0;
        // Longest wait for the input to open, and for data while reading.
        int64_t openTimeoutMs = 15000;
        int64_t readTimeoutMs = 10000;
    };

    struct Statistics {
        uint64_t videoFramesShown = 0;
        uint64_t videoFramesDropped = 0; // skipped because far too late
        uint64_t loops = 0;
    };

    // Names of the threads, for whoever measures them.
    static constexpr const char *playerThreadName = "media-play";
    static constexpr const char *decoderThreadName = "media-decode";

    explicit MediaPlayer(Output output);
    ~MediaPlayer();

    MediaPlayer(const MediaPlayer &) = delete;
    MediaPlayer &operator=(const MediaPlayer &) = delete;

    // A different file (or decoding choice) closes the current one; if it
    // was playing the new one starts. Looping and clearing apply at once.
    void setOptions(const Options &options);

    void play();    // from the start, or on from the pause
    void restart(); // from the start
    void pause();
    void stop();    // back to the start, picture cleared
    void seek(int64_t ms);

    obs_media_state state() const { return currentState; }
    int64_t durationMs() const { return duration / 1000000; }
    int64_t timeMs() const { return position / 1000000; }
    Statistics statistics() const;

private:
    enum class Command { Open, Play, Restart, Pause, Stop, Seek, Quit };
    struct Request {
        Command command;
        int64_t value = 0;
    };
    struct Shared;
    struct QueuedFrame;

    void post(Command command, int64_t value = 0);
    static bool replacesInput(Command command);
    void renewCancel();
    void run();
    void decodeLoop();
    void handle(const Request &request, std::unique_lock<std::mutex> &lock);
    // One round of presenting; returns the system time to wait until, 0 to
    // wait for the decoder, UINT64_MAX to wait for a command.
    uint64_t present(std::unique_lock<std::mutex> &lock);
    void startPlayback(int64_t fromNs, std::unique_lock<std::mutex> &lock);
    uint64_t waitForInput(uint64_t now);
    bool openFile(const Options &current, std::unique_lock<std::mutex> &lock);
    enum class SeekResult { Done, Failed, GivenUp }; // given up for a command
    SeekResult seekFile(int64_t targetNs, std::unique_lock<std::mutex> &lock);
    void seekTo(int64_t targetNs);
    void haltDecoder(std::unique_lock<std::mutex> &lock);
    void finish(std::unique_lock<std::mutex> &lock);
    void output(QueuedFrame &item, uint64_t due);

    Output out;

    std::mutex mutex;
    std::condition_variable playerWake;  // commands, decoded frames
    std::condition_variable decoderWake; // work for the decoder
    std::deque<Request> requests;
    Options options;
    std::unique_ptr<Shared> shared;

    std::atomic<obs_media_state> currentState{OBS_MEDIA_STATE_NONE};
    std::atomic<int64_t> duration{0};
    std::atomic<int64_t> position{0};
    std::atomic<bool> looping{false};
    std::atomic<bool> clearOnEnd{true};
    std::atomic<uint64_t> framesShown{0};
    std::atomic<uint64_t> framesDropped{0};
    std::atomic<uint64_t> loopCount{0};

    std::thread thread;
};
