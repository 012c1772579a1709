#pragma once

// What FFmpeg's own tools find in a video file: the first video stream and
// its packets (ffprobe), and whether the file decodes without errors.

#include <cstdint>
#include <string>
#include <vector>

struct ProbedPacket {
    int64_t pts = 0; // in the stream's time base
    int64_t dts = 0;
    bool keyframe = false;
    int64_t size = 0;
};

struct ProbedVideo {
    std::string codec;   // "h264", "hevc"
    std::string profile; // "High", "Main", ...
    int width = 0, height = 0;
    int timeBaseNum = 0, timeBaseDen = 1;
    std::vector<ProbedPacket> packets; // in file order

    // Seconds from the first to the last pts plus one frame at frameRate.
    double seconds(double frameRate) const;
    // Bits per second the packets make at frameRate: their bits per frame
    // times the rate (frames that never reached the encoder do not count).
    double bitrate(double frameRate) const;
    // Indices (file order) of the keyframes.
    std::vector<int> keyframes() const;
};

// Throws std::runtime_error with ffprobe's message when it cannot read the
// file.
ProbedVideo probeVideo(const std::string &path);

// What "ffmpeg -v error -i <path> -f null -" prints (empty: decoded
// cleanly).
std::string videoDecodeErrors(const std::string &path);
