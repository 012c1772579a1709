#pragma once

// libobs for tests: started on the test X server at a small canvas, with
// only the modules a test asks for, and shut down again.

#include <obs.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ObsTestEngine {
public:
    // Starts libobs with a cx x cy canvas at 30 fps; check started().
    // Modules keep their configuration below moduleConfigDir, when given.
    explicit ObsTestEngine(uint32_t cx = 320, uint32_t cy = 180,
                           const std::string &moduleConfigDir = "");
    ~ObsTestEngine();

    ObsTestEngine(const ObsTestEngine &) = delete;
    ObsTestEngine &operator=(const ObsTestEngine &) = delete;

    bool started() const { return ok; }
    // Loads one module of the build's run tree (obs-plugins/64bit).
    bool loadModule(const std::string &name);

private:
    void *display = nullptr;
    bool ok = false;
};

// Sends libobs's warnings and errors to stderr and drops the rest, for
// programs that print figures of their own.
void logObsWarningsOnly();

struct Bgra {
    uint8_t b, g, r, a;
};

// Reads the program output back as BGRA frames.
class FrameReader {
public:
    FrameReader();
    ~FrameReader();

    // Waits until count more frames have arrived; false on timeout.
    bool waitFrames(int count, std::chrono::milliseconds timeout);
    // A pixel of the latest frame.
    Bgra pixel(uint32_t x, uint32_t y) const;
    Bgra centre() const;
    // Width of the frames read back, pixels (0 before the first).
    uint32_t width() const;
    // A copy of the latest frame, rows packed (empty before the first).
    struct Frame {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> bgra;
    };
    Frame latestFrame() const;
    // Every frame's centre pixel since the last clearHistory().
    std::vector<Bgra> centreHistory() const;
    void clearHistory();

private:
    static void receive(void *param, video_data *frame);

    mutable std::mutex mutex;
    std::vector<uint8_t> latest;
    uint32_t frameWidth = 0, frameHeight = 0, stride = 0;
    std::vector<Bgra> history;
    std::atomic<int> frames{0};
};

// Counts how often a source emits a signal.
class SignalCounter {
public:
    SignalCounter(obs_source_t *source, const char *signal);
    ~SignalCounter();
    int count() const { return calls; }

private:
    static void callback(void *param, calldata_t *);
    signal_handler_t *handler;
    std::string name;
    std::atomic<int> calls{0};
};

// A test-only source type "corvane_test_colour" that fills its size
// ("width", "height"; updates may change it) with one colour ("color",
// 0xAARRGGBB).
void registerColourSource();
OBSSourceAutoRelease createColourSource(uint32_t argb, uint32_t cx, uint32_t cy);

bool isRed(Bgra p);
bool isGreen(Bgra p);
bool isBlue(Bgra p);
bool isBlack(Bgra p);
std::string describe(Bgra p);
