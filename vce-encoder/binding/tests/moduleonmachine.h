#pragma once

// libobs with the vce-encoder module loaded on a fixture machine.

#include "testsupport/drmfixturetree.h"
#include "testsupport/obsengine.h"

#include <memory>

class ModuleOnMachine {
public:
    // The standard machine's cards, or one AMD card that encodes H.264
    // only. Check ready().
    explicit ModuleOnMachine(bool h265Card = true);

    bool ready() const { return loaded; }

private:
    DrmFixtureTree machine;
    std::unique_ptr<ObsTestEngine> engine;
    bool loaded = false;
};
