#pragma once

// The program's run of libobs: started once before the main window is
// built, shut down after it went. What comes between (profile, audio, video,
// modules) is engine::initialize().

#include <string>

#include <util/profiler.h>

using UiTaskHandler = void (*)(void (*task)(void *), void *param, bool wait);

class EngineSession {
public:
    struct Options {
        std::string locale = "en-US";
        // Where the modules keep their own files.
        std::string moduleConfigDir;
        profiler_name_store_t *profilerNames = nullptr;
        // Runs libobs's user-interface tasks on the application thread.
        UiTaskHandler uiTaskHandler = nullptr;
        // Handed to the web-page module as private data.
        bool browserHWAccel = true;
    };

    EngineSession() = default;
    ~EngineSession();

    EngineSession(const EngineSession &) = delete;
    EngineSession &operator=(const EngineSession &) = delete;

    // Data paths, the display the engine draws on, the libobs start and the
    // settings the modules read at load. Returns false when libobs does not
    // start.
    bool start(const Options &options);
    // Ends libobs (once; the destructor does it otherwise).
    void shutdown();

    bool started() const { return running; }

private:
    bool running = false;
};
