/*
 * Builds a fixture machine with either the standard cards or one card listing only H.264, exports
 * it, then starts libobs and loads the module.
 */
#include "moduleonmachine.h"

ModuleOnMachine::ModuleOnMachine(bool h265Card)
{
    if (h265Card) {
        machine.addStandardCards();
    } else {
        machine.addCard("card0", 0x1002, 0x7f02, 0x0123, 0xc2, "0000:0a:00.0", "renderD128",
                        "h264");
    }
    machine.exportAsSysfsRoot();
    engine = std::make_unique<ObsTestEngine>();
    loaded = engine->started() && engine->loadModule("vce-encoder");
}
