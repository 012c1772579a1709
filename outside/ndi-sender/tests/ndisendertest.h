#pragma once

// Fixture of the module's tests in libobs: the engine on the test X server
// with ndi-sender loaded, the log captured, a private folder for the shared
// frame files, and FFmpeg or frameshare_peer as the receiving process.

#include "testsupport/childprocess.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class NdiSenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    // After a failure, prints the module's log lines and the warnings.
    void TearDown() override;

    // A scene on output channel 0 filled with one colour (0xAARRGGBB), or
    // with top over bottom when bottom is given.
    obs_source_t *showScene(uint32_t top, uint32_t bottom = 0);
    // Adds a looping "ffmpeg_source" playing file to the scene.
    obs_source_t *addPlayer(const std::string &file);
    // A file of a 440 Hz tone.
    std::string makeTone();

    // An "ndi_filter" on parent publishing as name on port of 127.0.0.1.
    OBSSourceAutoRelease addFilter(obs_source_t *parent, const std::string &name, int port);
    static bool isSending(obs_source_t *filter, std::string *state = nullptr);
    static bool waitSending(obs_source_t *filter, bool sending = true);


    // A process of this test's folder with its output in outputName.
    std::unique_ptr<ChildProcess> start(const std::string &program,
                                        const std::vector<std::string> &arguments,
                                        const std::string &outputName);
    std::vector<std::string> runPeer(const std::vector<std::string> &arguments);

    std::string path(const std::string &name) const;
    int logLinesWith(const std::string &text) const;

    QTemporaryDir dir;
    LogCapture log;
    ObsTestEngine engine;
    OBSSceneAutoRelease scene;
};

// A UDP port of 127.0.0.1 that nothing uses now.
int freePort();
// The URL an SRT receiver calls port of 127.0.0.1 with.
std::string srtUrl(int port);

// Whether a socket sits on the UDP port of 127.0.0.1 (a bind without
// SO_REUSEADDR fails).
bool portHeld(int port);

// A picture read from raw RGB24 frames.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Bgra at(int x, int y) const;
};
// The last whole frame of a file of raw RGB24 frames of width x height.
RgbPicture lastRgbFrame(const std::string &file, int width, int height);
// Whether a pixel is within tolerance of a colour 0xAARRGGBB.
bool near(Bgra pixel, uint32_t argb, int tolerance = 40);
