/*
 * Helpers for the binding's libobs tests. StartEncoder creates a module encoder on libobs's video
 * and hands it to a PacketRecorder, whose start result becomes ok. WaitForLine polls a LogCapture
 * every 10 ms until a line appears or kMachineWait passes. KeyframesDue derives the keyframe slots
 * from packet timestamps, and PrintLog dumps the captured lines.
 */
#include "startedencoder.h"

#include "testsupport/deadline.h"

#include <chrono>
#include <iostream>
#include <thread>

StartedEncoder StartEncoder(const char *id, obs_data_t *settings, uint32_t width, uint32_t height)
{
    StartedEncoder started;
    started.encoder = obs_video_encoder_create(id, "binding test", settings, nullptr);
    // When creation fails, ok stays false and recorder stays null, so callers check encoder before
    // touching recorder.
    if (!started.encoder)
        return started;
    obs_encoder_set_video(started.encoder, obs_get_video());
    if (width && height)
        obs_encoder_set_scaled_size(started.encoder, width, height);
    started.recorder = std::make_unique<PacketRecorder>(started.encoder);
    started.ok = started.recorder->start();
    return started;
}

bool WaitForLine(const LogCapture &log, int level, const std::string &text)
{
    const auto end = std::chrono::steady_clock::now() + kMachineWait;
    while (!log.contains(level, text)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<bool> KeyframesDue(const std::vector<PacketRecorder::Packet> &shown,
                               int64_t periodFrames, int64_t ptsPerFrame)
{
    std::vector<bool> due;
    int64_t next = 0;
    for (const PacketRecorder::Packet &packet : shown) {
        const int64_t frame = packet.pts / ptsPerFrame;
        // With period 30: frames 0, 1, 31 and 62 give due, not due, due, due. After each due
        // frame, next moves to the following multiple of the period (30, then 60, then 90).
        due.push_back(due.empty() || frame >= next);
        if (due.back())
            next = (frame / periodFrames + 1) * periodFrames;
    }
    return due;
}

void PrintLog(const LogCapture &log)
{
    for (const LogCapture::Line &line : log.lines())
        std::cerr << "log " << line.level << ": " << line.text << "\n";
}
