#pragma once

// Captures what the machine plays (the monitor of an output device of the
// sound server) on a thread of its own.

#include <obs.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class AudioCapture {
public:
    using Sink = std::function<void(const obs_source_audio *)>;

    explicit AudioCapture(Sink sink) : sink(std::move(sink)) {}
    ~AudioCapture() { stop(); }

    // Connects and captures until stop(). deviceId "default" means the
    // default output's monitor. Without a sound server, or when it goes
    // away, the thread logs once and keeps trying to connect again.
    void start(const std::string &deviceId);
    // Returns within a few tens of milliseconds, even when the sound server
    // no longer answers.
    void stop();

private:
    enum class Outcome { Stopped, NoServer, NoDevice, Lost };

    void run(std::string deviceId);
    // One connection: captures until stop() or until the connection fails.
    Outcome capture(const char *device, std::string &error);
    void waitBeforeRetry();

    Sink sink;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
