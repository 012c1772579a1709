#pragma once

// A module encoder started by libobs through the packet recorder, and the
// log helpers the binding's libobs tests share.

#include "packetrecorder.h"

#include "testsupport/logcapture.h"

#include <obs.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct StartedEncoder {
    OBSEncoderAutoRelease encoder;
    std::unique_ptr<PacketRecorder> recorder;
    bool ok = false;
};

// Creates the encoder of type id with the settings on libobs's video
// (scaled to width x height when given) and starts it through a packet
// recorder (ok tells whether that started).
StartedEncoder StartEncoder(const char *id, obs_data_t *settings, uint32_t width = 0,
                            uint32_t height = 0);

// libobs hands the settings of a running encoder over on its encoding
// thread, at the next frame: waits for the line that shows it.
bool WaitForLine(const LogCapture &log, int level, const std::string &text);

// For each packet of shown (in showing order): whether a keyframe is due
// there when keyframes follow the frame numbers (pts / ptsPerFrame): on the
// first packet and on the first at or after each multiple of the period.
// Frames libobs skipped on a busy machine leave gaps that shift nothing.
std::vector<bool> KeyframesDue(const std::vector<PacketRecorder::Packet> &shown,
                               int64_t periodFrames, int64_t ptsPerFrame = 1);

// Every captured line on standard error, for a failed case.
void PrintLog(const LogCapture &log);
