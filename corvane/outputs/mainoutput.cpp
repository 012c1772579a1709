#include "mainoutput.h"

#include "engine/programscene.h"

#include <QString>

#include <chrono>
#include <thread>

#include <obs.hpp>
#include <util/base.h>

const MainOutputKind MainOutputKind::ndi = {
    "ndi_filter",
    "VQ-NDI",
    "ndi_name",
    "[obs-ndi] main_output_start: starting NDI main output with name '%s'",
    "[obs-ndi] main_output_stop: stopped NDI main output",
    "非常抱歉！您的硬件可能不兼容NDI推流，推流失败，请尝试升级硬件或更新硬件驱动后再试。",
    "ndi_filter",
};

const MainOutputKind MainOutputKind::spout = {
    "win_spout_filter",
    "VQ-SPOUT",
    "spout_filter_name",
    "[obs-spout] main_output_start: starting Spout main output with name '%s'",
    "[obs-ndi] main_output_stop: stopped Spout main output",
    "非常抱歉！您的硬件可能不兼容SPOUT推流，推流失败，请尝试升级硬件或更新硬件驱动后再试。",
    "spout_filter",
};

namespace {

using namespace std::chrono;

struct PublishState {
    bool answered = false; // the filter offers the question at all
    bool sending = false;
    std::string state;
};

PublishState askPublishing(obs_source_t *filter)
{
    PublishState answer;
    calldata_t cd = {};
    answer.answered =
        proc_handler_call(obs_source_get_proc_handler(filter), "is_sending", &cd);
    answer.sending = calldata_bool(&cd, "sending");
    if (const char *state = calldata_string(&cd, "state"))
        answer.state = state;
    calldata_free(&cd);
    return answer;
}

// A sender claims its name with the first frames it sends, one frame after
// it has rendered them, and a large first frame takes a while (the shared
// files are made): a filter just added is given thirty frames that libobs
// really renders (a loaded machine renders fewer than the frame rate says,
// and more slowly still just after a video reset) and at least a second
// before its answer counts. Only rendering that stalls, five seconds
// without a frame, ends the wait early; fifteen seconds in all is the most
// the window's thread is held, however slowly frames come.
const uint32_t firstFrames = 30;
const milliseconds leastWait(1000);
const milliseconds stallWait(5000);
const milliseconds mostWait(15000);

// The frames libobs has really rendered: its frame count also counts the
// frames a late graphics thread skipped, of which a busy machine starting up
// has many. (Counting them with a render callback of our own would need
// libobs's callback lock on this thread, while a page drawn inside a
// callback may wait for this thread.)
uint32_t renderedFrames()
{
    return obs_get_total_frames() - obs_get_lagged_frames();
}

// Whether filter publishes; a filter without the question is taken at its
// word that it was made.
PublishState waitForPublishing(obs_source_t *filter)
{
    const auto start = steady_clock::now();
    const uint32_t framesAtStart = renderedFrames();
    uint32_t framesSeen = framesAtStart;
    auto lastFrameAt = start;
    auto waitedEnough = [&] {
        const auto now = steady_clock::now();
        const uint32_t frames = renderedFrames();
        if (frames != framesSeen) {
            framesSeen = frames;
            lastFrameAt = now;
        }
        return now - lastFrameAt >= stallWait || now - start >= mostWait ||
               (now - start >= leastWait && uint32_t(frames - framesAtStart) >= firstFrames);
    };
    PublishState answer = askPublishing(filter);
    while (answer.answered && !answer.sending && !waitedEnough()) {
        std::this_thread::sleep_for(milliseconds(10));
        answer = askPublishing(filter);
    }
    if (!answer.answered)
        answer.sending = true;
    return answer;
}

} // namespace

MainOutput::MainOutput(const MainOutputKind &kind, ProgramScene *program,
                       MessagePresenter presenter, QWidget *boxParent)
    : what(kind), program(program), presenter(std::move(presenter)), boxParent(boxParent)
{
}

void MainOutput::start(const std::string &name)
{
    if (running)
        return;
    blog(LOG_INFO, what.startLine, name.c_str());

    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, what.nameSetting, what.senderName);
    OBSSourceAutoRelease filter = program->addFilter(what.filterId, what.senderName, settings);
    if (!filter) {
        fail();
        return;
    }
    const PublishState answer = waitForPublishing(filter);
    if (!answer.sending) {
        blog(LOG_WARNING, "[HX2] output filter '%s' does not publish: %s", what.senderName,
             answer.state.c_str());
        program->removeFilter(filter);
        fail();
        return;
    }
    running = true;
}

void MainOutput::stop()
{
    if (!running)
        return;
    // A filter that went some other way leaves the output stopped too, so
    // that the next start attaches a new one.
    running = false;
    OBSSourceAutoRelease filter = program->findFilter(what.senderName);
    if (filter && program->removeFilter(filter))
        blog(LOG_INFO, "%s", what.stopLine);
}

void MainOutput::fail()
{
    MessageRequest box;
    box.parent = boxParent;
    box.title = QStringLiteral("提示");
    box.text = QString::fromUtf8(what.failureText);
    box.icon = QStringLiteral(":/res/img2/warning.png");
    if (presenter)
        presenter(box);
    blog(LOG_WARNING, "Creating filter '%s' failed!", what.failureName);
}
