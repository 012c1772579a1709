#pragma once

// What the material benchmarks measure on: libobs with media-sources and
// obs-browser on a canvas, the program scene with the account's page
// (transparent, served locally) over the background, the background setter
// (sound off: there is no sound device), the program output read back, and
// the frames libobs renders counted by a main render callback.

#include "show/backgroundsetter.h"

#include "engine/programscene.h"

#include "testsupport/obsengine.h"
#include "testsupport/testhttpserver.h"

#include <atomic>
#include <memory>

class ProgramBench {
public:
    ProgramBench(uint32_t width, uint32_t height);
    ~ProgramBench();

    // libobs and its modules started (else a message is printed).
    bool started() const { return setter != nullptr; }
    // Frames libobs has rendered so far.
    uint64_t renderedFrames() const { return rendered; }

    TestHttpServer server;
    ObsTestEngine engine;
    ProgramScene program;
    std::unique_ptr<FrameReader> reader;
    std::unique_ptr<BackgroundSetter> setter;

private:
    static void countRender(void *bench, uint32_t, uint32_t);
    std::atomic<uint64_t> rendered{0};
};
