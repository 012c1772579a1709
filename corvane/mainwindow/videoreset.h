#pragma once

// A video reset to the profile's settings while the program runs: the
// outputs that run and the open projector windows stop meanwhile and start
// again after it, a failure is told, and the show's background and the
// program's pages follow the new canvas (and a new frame rate).

#include "videochange.h"

#include "base/messagepresenter.h"

class OutputsPanel;
class ProgramScene;
class QWidget;
class ScreenLists;
class Show;

namespace videoreset
{

struct Parts {
    config_t *basicConfig = nullptr;
    config_t *globalConfig = nullptr;
    OutputsPanel *outputs = nullptr;
    ScreenLists *screens = nullptr;
    Show *show = nullptr;
    ProgramScene *program = nullptr;
    // The failure's message box, over window.
    QWidget *window = nullptr;
    MessagePresenter presenter;
};

// Resets now; since are the values the engine ran with until now (not
// running, which takes the values it runs with once the engine is reset).
void run(const Parts &parts, const VideoValues &since, VideoValues &running);

} // namespace videoreset
