#include "mainoutput.h"

#include "engine/programscene.h"

#include <QString>

#include <ndi-sender/ndisendercontract.h>
#include <publishing/publishingfilter.h>
#include <spout-bridge/spoutbridgecontract.h>

#include <util/base.h>

const MainOutputKind MainOutputKind::ndi = {
    ndisender::filterId,
    "VQ-NDI",
    ndisender::senderName,
    "[obs-ndi] main_output_start: starting NDI main output with name '%s'",
    "[obs-ndi] main_output_stop: stopped NDI main output",
    "非常抱歉！您的硬件可能不兼容NDI推流，推流失败，请尝试升级硬件或更新硬件驱动后再试。",
    "ndi_filter",
};

const MainOutputKind MainOutputKind::spout = {
    spoutbridge::filter::id,
    "VQ-SPOUT",
    spoutbridge::filter::senderName,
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
        proc_handler_call(obs_source_get_proc_handler(filter), publishing::isSending, &cd);
    answer.sending = calldata_bool(&cd, publishing::sending);
    if (const char *state = calldata_string(&cd, publishing::state))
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
// a start waits, however slowly frames come. The window goes on meanwhile:
// the filter is asked again every few milliseconds from its event loop.
const uint32_t firstFrames = 30;
const milliseconds leastWait(1000);
const milliseconds stallWait(5000);
const milliseconds mostWait(15000);
const milliseconds askInterval(10);

// The frames libobs has really rendered: its frame count also counts the
// frames a late graphics thread skipped, of which a busy machine starting up
// has many. (Counting them with a render callback of our own would need
// libobs's callback lock on this thread, while a page drawn inside a
// callback may wait for this thread.)
uint32_t renderedFrames()
{
    return obs_get_total_frames() - obs_get_lagged_frames();
}

} // namespace

MainOutput::MainOutput(const MainOutputKind &kind, ProgramScene *program,
                       MessagePresenter presenter, QWidget *boxParent)
    : what(kind), program(program), presenter(std::move(presenter)), boxParent(boxParent)
{
    askAgain.setInterval(askInterval);
    connect(&askAgain, &QTimer::timeout, this, &MainOutput::checkPublishing);
}

MainOutput::~MainOutput() { stop(); }

void MainOutput::start(const std::string &name)
{
    if (state == State::Running)
        Q_EMIT started(true);
    if (state != State::Stopped)
        return;
    blog(LOG_INFO, what.startLine, name.c_str());

    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, what.nameSetting, what.senderName);
    pending = program->addFilter(what.filterId, what.senderName, settings);
    if (!pending) {
        Q_EMIT started(false);
        fail();
        return;
    }
    state = State::Starting;
    startedAt = steady_clock::now();
    lastFrameAt = startedAt;
    framesSeen = renderedFrames();
    framesRendered = 0;
    checkPublishing();
}

void MainOutput::checkPublishing()
{
    const PublishState answer = askPublishing(pending);
    // A filter without the question is taken at its word that it was made.
    if (!answer.answered || answer.sending) {
        publishing();
        return;
    }
    if (waitedEnough()) {
        notPublishing(answer.state);
        return;
    }
    if (!askAgain.isActive())
        askAgain.start();
}

bool MainOutput::waitedEnough()
{
    const auto now = steady_clock::now();
    const uint32_t frames = renderedFrames();
    if (frames != framesSeen) {
        // A count lower than the last one started again (a video reset):
        // all it shows are frames since.
        framesRendered += frames > framesSeen ? frames - framesSeen : frames;
        framesSeen = frames;
        lastFrameAt = now;
    }
    return now - lastFrameAt >= stallWait || now - startedAt >= mostWait ||
           (now - startedAt >= leastWait && framesRendered >= firstFrames);
}

void MainOutput::publishing()
{
    askAgain.stop();
    pending = nullptr;
    state = State::Running;
    Q_EMIT started(true);
}

void MainOutput::notPublishing(const std::string &why)
{
    askAgain.stop();
    state = State::Stopped;
    blog(LOG_WARNING, "[HX2] output filter '%s' does not publish: %s", what.senderName,
         why.c_str());
    program->removeFilter(pending);
    pending = nullptr;
    // The row shows the outcome before the box, which may run an event loop
    // of its own (in which the operator may switch the output on again).
    Q_EMIT started(false);
    fail();
}

void MainOutput::stop()
{
    askAgain.stop();
    if (state == State::Stopped)
        return;
    // A filter that went some other way leaves the output stopped too, so
    // that the next start attaches a new one.
    const bool wasStarting = state == State::Starting;
    state = State::Stopped;
    OBSSourceAutoRelease filter =
        wasStarting ? std::move(pending) : program->findFilter(what.senderName);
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
