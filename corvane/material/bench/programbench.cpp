/*
 * Starts libobs with media-sources and obs-browser, counts rendered frames through a main render
 * callback, and puts the locally served page in the program scene under a background setter; the
 * setter is made last, so it marks a full start.
 */
#include "programbench.h"

#include <cstdio>

ProgramBench::ProgramBench(uint32_t width, uint32_t height) : engine(width, height)
{
    server.route("/account", {200, "text/html", "<body style='background:transparent'></body>"});
    if (!engine.started() || !engine.loadModule("media-sources") ||
        !engine.loadModule("obs-browser")) {
        fprintf(stderr, "libobs or its modules did not start\n");
        return;
    }
    obs_add_main_render_callback(countRender, this);
    WebPageSettings account;
    account.url = server.url("/account");
    account.width = width;
    account.height = height;
    program.create(account);
    reader = std::make_unique<FrameReader>();
    setter = std::make_unique<BackgroundSetter>(&program, BackgroundSetter::Canvas{width, height});
    setter->setSoundOn(false);
}

ProgramBench::~ProgramBench()
{
    // Without a setter the start failed before the callback was added, so there is nothing to
    // undo.
    if (!setter)
        return;
    obs_remove_main_render_callback(countRender, this);
    setter->stop();
}

void ProgramBench::countRender(void *bench, uint32_t, uint32_t)
{
    static_cast<ProgramBench *>(bench)->rendered++;
}
