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
    // default output's monitor. Without a sound server the thread logs one
    // line and ends; start() may be called again later.
    void start(const std::string &deviceId);
    void stop();

private:
    void run(std::string deviceId);

    Sink sink;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
