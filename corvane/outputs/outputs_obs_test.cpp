// The output rows on a real libobs with the program scene: the Spout
// filter of the spout-bridge module, read by the frame-sharing peer in
// another process, and a stand-in "ndi_filter" registered by the test
// where NDI has to work (the real one is a module of its own).

#include "hx2outputitemwidget.h"
#include "outputspanel.h"

#include "engine/programscene.h"
#include "store/configstore.h"
#include "uikit/hxtoast.h"
#include "uikit/themestore.h"

#include "testsupport/childprocess.h"
#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <ndi-sender/ndisendercontract.h>
#include <publishing/publishingfilter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace std::chrono_literals;

namespace {

// These are the exact texts MainOutputKind carries for each output, and the tests compare the
// requested box text with them.
const char *const ndiBox =
    "非常抱歉！您的硬件可能不兼容NDI推流，推流失败，请尝试升级硬件或更新硬件驱动后再试。";
const char *const spoutBox =
    "非常抱歉！您的硬件可能不兼容SPOUT推流，推流失败，请尝试升级硬件或更新硬件驱动后再试。";

// The stand-in "ndi_filter": passes the picture through and answers
// is_sending with what the test says.
std::atomic<bool> standInPublishes{true};
// ... once this many frames have passed through it.
std::atomic<int> standInFramesBeforePublishing{0};
// The graphics thread increments this in video_render while is_sending reads it on the calling
// thread, which is why it is atomic.
std::atomic<int> standInFramesRendered{0};

// The filter reports sending only when publishing is allowed and enough frames have passed
// through. Otherwise it returns a non-empty state, which notPublishing puts in its warning.
void standInIsSending(void *, calldata_t *cd)
{
    const bool sending =
        standInPublishes && standInFramesRendered >= standInFramesBeforePublishing;
    calldata_set_bool(cd, publishing::sending, sending);
    calldata_set_string(cd, publishing::state, sending ? "sending" : "port taken");
}

// Registers a filter under the NDI sender's filter id so that MainOutputKind::ndi can attach one.
// Until this is called, that id is unknown and addFilter fails, which the "NDI module absent" case
// relies on.
void registerNdiStandIn()
{
    obs_source_info info = {};
    info.id = ndisender::filterId;
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = [](void *) { return "NDI stand-in"; };
    info.create = [](obs_data_t *, obs_source_t *source) -> void * {
        // The is_sending handler is declared on the filter's own proc handler, which is where
        // askPublishing calls it. Because a handler exists, the call is answered and the frame
        // wait applies.
        proc_handler_add(obs_source_get_proc_handler(source), publishing::isSendingDeclaration,
                         standInIsSending, nullptr);
        // The source itself is the filter's data, which video_render casts back in order to skip
        // the filter.
        return source;
    };
    info.destroy = [](void *) {};
    info.video_render = [](void *data, gs_effect_t *) {
        ++standInFramesRendered;
        // Passing the picture on unchanged keeps the program picture as it is for the receiver.
        obs_source_skip_video_filter(static_cast<obs_source_t *>(data));
    };
    obs_register_source(&info);
}

// Pairs a requested box with the log size at the moment it was requested, so a test can tell which
// lines came before it.
struct Box {
    MessageRequest request;
    size_t logLinesBefore;
};

class OutputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The atomics outlive each test, so they are reset before every one.
        standInPublishes = true;
        standInFramesBeforePublishing = 0;
        standInFramesRendered = 0;
        ASSERT_TRUE(dir.isValid());
        // The frame-sharing directory points at this test's temporary directory, which is the same
        // one startPeer passes to the peer process.
        setenv("FRAMESHARE_DIR", dir.path().toUtf8().constData(), 1);
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("spout-bridge"));
        registerColourSource();
        program.create({});
        // The program picture: green over the whole canvas.
        colour = createColourSource(0xFF00FF00, 320, 180);
        program.addAtBottom(colour, true);
    }

    void TearDown() override
    {
        // Stopping first takes off any filter the panel attached while the program scene still
        // exists. Resetting rows then deletes the panel with it.
        if (panel)
            panel->stopAll();
        rows.reset();
        // The captured log is dumped only for a failed test.
        if (HasFailure()) {
            for (const LogCapture::Line &line : log.lines())
                std::fprintf(stderr, "log %d: %s\n", line.level, line.text.c_str());
        }
    }

    // A fresh fold list with its panel; stored are the run_config.ini
    // values to set first (no value: the key is removed).
    void makePanel(const std::optional<QString> &ndi = std::nullopt,
                   const std::optional<QString> &spout = std::nullopt)
    {
        // The old panel's outputs are stopped before its rows are replaced, so no filter from the
        // previous case stays on the program scene.
        if (panel)
            panel->stopAll();
        rows = std::make_unique<QWidget>();
        new QVBoxLayout(rows.get());
        boxes.clear();
        // Both keys are written before the panel is built and set up, so each case starts from its
        // own stored values.
        for (const auto &[key, value] : {std::pair{QStringLiteral("ndiStatus"), ndi},
                                         std::pair{QStringLiteral("spoutStatus"), spout}})
            store.setValue(key, value.value_or(QString()));
        PanelContext context;
        context.window = rows.get();
        context.program = &program;
        context.store = &store;
        // The presenter records each box along with the log size at that moment and returns true
        // without showing anything, so no dialog blocks the test.
        context.presenter = [this](const MessageRequest &request) {
            boxes.push_back({request, log.lines().size()});
            return true;
        };
        // The panel is a child of rows, so resetting rows deletes it.
        panel = new OutputsPanel(rows.get(), context);
        panel->setUp();
        rows->show();
    }

    // Until no start waits for its sender any more: the rows show the
    // outcome.
    bool startsSettled()
    {
        // Events are processed while waiting, because a start only advances through the askAgain
        // timer on the event loop.
        return waitProcessing([this] { return !panel->ndiStarting() && !panel->spoutStarting(); },
                              kMachineWait);
    }

    int filtersNamed(const char *name) const
    {
        struct Count {
            const char *name;
            int n;
        } count{name, 0};
        // The callback captures nothing, so the name and the tally travel through param. Only
        // exact name matches count.
        obs_source_enum_filters(
            program.sceneSource(),
            [](obs_source_t *, obs_source_t *filter, void *param) {
                auto *c = static_cast<Count *>(param);
                c->n += strcmp(obs_source_get_name(filter), c->name) == 0;
            },
            &count);
        return count.n;
    }

    std::unique_ptr<ChildProcess> startPeer(const std::vector<std::string> &arguments,
                                            const std::string &output)
    {
        // Runs the frame-sharing peer against the same directory and writes its output to a file
        // inside it.
        return std::make_unique<ChildProcess>(
            FRAMESHARE_PEER, arguments,
            std::map<std::string, std::string>{{"FRAMESHARE_DIR", dir.path().toStdString()}},
            path(output));
    }
    std::vector<std::string> runPeer(const std::vector<std::string> &arguments)
    {
        auto peer = startPeer(arguments, "run.txt");
        // A peer that does not exit within 20 seconds yields no lines, so published reports false
        // and callers' checks fail instead of hanging.
        if (!peer->waitForExit(20s).has_value())
            return {};
        return readLines(path("run.txt"));
    }
    bool published(const std::string &name)
    {
        // The peer's list prints one sender per line with the name before the first tab. When a
        // line has no tab, find returns npos and substr keeps the whole line.
        for (const std::string &line : runPeer({"list"}))
            if (line.substr(0, line.find('\t')) == name)
                return true;
        return false;
    }
    std::string path(const std::string &name) const
    {
        return dir.path().toStdString() + "/" + name;
    }

    int logLinesWith(int level, const std::string &text) const
    {
        int n = 0;
        // Only whole lines count, so the expected text must carry any name that was filled in.
        for (const LogCapture::Line &line : log.lines())
            n += line.level == level && line.text == text;
        return n;
    }

    // Members are destroyed in reverse order. Rows, and with them the panel, go before colour and
    // program, and program goes before the engine and the log capture.
    TempHome home;
    QTemporaryDir dir;
    ConfigStore store{dir.filePath(QStringLiteral("lumora")), dir.path()};
    LogCapture log;
    ObsTestEngine engine;
    ProgramScene program;
    OBSSourceAutoRelease colour;
    std::unique_ptr<QWidget> rows;
    OutputsPanel *panel = nullptr; // a child of rows
    std::vector<Box> boxes;
};

} // namespace

TEST_F(OutputsTest, StoredStatesDecideWhatStartsAndASecondSetUpAddsNothing)
{
    registerNdiStandIn();
    struct Case {
        std::optional<QString> stored;
        bool on;
    };
    // A stored "abc" and a missing key both read as off; only "1" is on.
    const Case cases[] = {{QStringLiteral("1"), true},
                          {QStringLiteral("0"), false},
                          {QStringLiteral("abc"), false},
                          {std::nullopt, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(missing)")).toStdString());
        // The same stored value goes to both keys, so both rows share the expected state.
        makePanel(c.stored, c.stored);
        panel->setUp(); // a second show step
        ASSERT_TRUE(startsSettled());
        // Exactly two rows show that the second setUp added none.
        EXPECT_EQ(rows->findChildren<Hx2OutputItemWidget *>().size(), 2);

        for (Hx2OutputItemWidget *row : {panel->ndiRow(), panel->spoutRow()}) {
            EXPECT_EQ(row->isOn(), c.on) << row->sourceName().toStdString();
            EXPECT_EQ(row->switchButton()->isChecked(), c.on);
        }
        // The registered filter and the Spout filter both publish at once here, so a stored on
        // means one filter of each name and no box.
        EXPECT_EQ(filtersNamed("VQ-NDI"), c.on ? 1 : 0);
        EXPECT_EQ(filtersNamed("VQ-SPOUT"), c.on ? 1 : 0);
        EXPECT_EQ(panel->ndiActive(), c.on);
        EXPECT_EQ(panel->spoutActive(), c.on);
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(panel->ndiRow()->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(),
              QStringLiteral("NDI输出"));
    EXPECT_EQ(panel->spoutRow()->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(),
              QStringLiteral("Spout输出"));
    EXPECT_EQ(panel->spoutRow()->findChild<QLabel *>(QStringLiteral("sourceNameLabel"))->text(),
              QStringLiteral("VQ-SPOUT"));
}

TEST_F(OutputsTest, OnOffOnLeavesOneFilterOfEachNameAndStoppingTwiceLogsNothing)
{
    registerNdiStandIn();
    makePanel();
    struct Case {
        Hx2OutputItemWidget *row;
        const char *name;
        std::string startLine;
        std::string stopLine;
    };
    const Case cases[] = {
        {panel->ndiRow(), "VQ-NDI",
         "[obs-ndi] main_output_start: starting NDI main output with name 'VQ-NDI'",
         "[obs-ndi] main_output_stop: stopped NDI main output"},
        {panel->spoutRow(), "VQ-SPOUT",
         "[obs-spout] main_output_start: starting Spout main output with name 'VQ-SPOUT'",
         "[obs-ndi] main_output_stop: stopped Spout main output"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.row->switchButton()->click();
        // The filter is attached inside start, before any event is processed.
        EXPECT_EQ(filtersNamed(c.name), 1);
        c.row->switchButton()->click();
        // Switching off removes the filter, whether its start has already finished or is still
        // waiting.
        EXPECT_EQ(filtersNamed(c.name), 0);
        c.row->switchButton()->click();
        EXPECT_EQ(filtersNamed(c.name), 1);
        ASSERT_TRUE(startsSettled());
        EXPECT_EQ(filtersNamed(c.name), 1);
        EXPECT_TRUE(c.row->isOn());
        // There are two start lines but only one stop line, because the output is still on after
        // the second start. A stop line is written only when a filter was actually removed.
        EXPECT_EQ(logLinesWith(LOG_INFO, c.startLine), 2);
        EXPECT_EQ(logLinesWith(LOG_INFO, c.stopLine), 1);
    }
    EXPECT_TRUE(panel->ndiActive() && panel->spoutActive());
    EXPECT_TRUE(boxes.empty());

    panel->ndiRow()->switchButton()->click();
    panel->spoutRow()->switchButton()->click();
    EXPECT_EQ(filtersNamed("VQ-NDI") + filtersNamed("VQ-SPOUT"), 0);
    // The fresh capture collects only what follows. Both outputs are already stopped, so each stop
    // returns before it writes any line.
    LogCapture quiet;
    panel->stopNdi();
    panel->stopSpout();
    EXPECT_TRUE(quiet.lines().empty()) << quiet.lines().front().text;
}

// Whatever keeps an output from publishing, the operator sees its box,
// a warning follows, the switch goes back off and no filter stays.
// A busy machine renders few frames a second, fewer still just after a
// video reset: a sender that needs more than five seconds' worth of its
// first frames to publish still starts, as long as rendering goes on.
TEST_F(OutputsTest, SlowRenderingStillGivesTheSenderItsFirstFrames)
{
    registerNdiStandIn();
    obs_video_info ovi{};
    ASSERT_TRUE(obs_get_video_info(&ovi));
    const obs_video_info normal = ovi;
    // At four frames a second, 24 frames take about six seconds. That is past the five-second
    // stall limit but within the fifteen-second maximum, and it comes before 30 frames (about 7.5
    // s), so the start must keep waiting as long as frames keep coming.
    ovi.fps_num = 4;
    ovi.fps_den = 1;
    ASSERT_EQ(obs_reset_video(&ovi), OBS_VIDEO_SUCCESS);
    standInFramesBeforePublishing = 24; // six seconds at four frames a second

    makePanel();
    panel->ndiRow()->switchButton()->click();
    ASSERT_TRUE(startsSettled());
    EXPECT_TRUE(panel->ndiRunning());
    EXPECT_TRUE(panel->ndiRow()->isOn());
    EXPECT_TRUE(boxes.empty());
    panel->stopAll();
    // A copy is passed so that normal itself stays untouched by the call.
    obs_video_info back = normal;
    EXPECT_EQ(obs_reset_video(&back), OBS_VIDEO_SUCCESS);
}

TEST_F(OutputsTest, OutputThatCannotPublishShowsItsBoxAndSwitchesOff)
{
    // The holder is declared outside the loop, so the Spout name stays taken until the final
    // receive.
    std::unique_ptr<ChildProcess> holder;
    struct Case {
        const char *what;
        std::function<void()> prepare;
        bool spout;
    };
    // The cases run in order within one test. The NDI filter type is registered only from the
    // second case on, so the first case finds no type to add.
    const Case cases[] = {
        {"NDI module absent", [] {}, false},
        {"NDI filter made but not publishing",
         [] {
             registerNdiStandIn();
             // is_sending now always answers false with "port taken", so the start waits until
             // waitedEnough ends it after 30 rendered frames and at least one second.
             standInPublishes = false;
         },
         false},
        {"Spout name held by another process",
         [&] {
             holder = startPeer({"send", "--name", "VQ-SPOUT", "--solid", "0000ffff"},
                                "holder.txt");
             // Waiting until the peer lists the name ensures it is taken before the Spout filter
             // tries to claim it.
             ASSERT_TRUE(waitUntil([&] { return published("VQ-SPOUT"); }, kMachineWait));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        makePanel();
        Hx2OutputItemWidget *row = c.spout ? panel->spoutRow() : panel->ndiRow();
        // The warning line names failureName, not the sender name.
        const std::string warning =
            std::string("Creating filter '") + (c.spout ? "spout_filter" : "ndi_filter") +
            "' failed!";
        // Counting warnings and log lines before the click separates this case's lines from those
        // of earlier cases.
        const int warningsBefore = logLinesWith(LOG_WARNING, warning);
        const size_t linesBefore = log.lines().size();

        row->switchButton()->click();
        ASSERT_TRUE(startsSettled());

        // Exactly one box is expected, because makePanel cleared the list.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].request.title, QStringLiteral("提示"));
        EXPECT_EQ(boxes[0].request.text, QString::fromUtf8(c.spout ? spoutBox : ndiBox));
        EXPECT_EQ(boxes[0].request.icon, QStringLiteral(":/res/img2/warning.png"));
        EXPECT_FALSE(boxes[0].request.question);
        // The loop below checks the order: fail presents the box before it logs, so nothing from
        // the click up to the box request may be the warning.
        EXPECT_EQ(logLinesWith(LOG_WARNING, warning), warningsBefore + 1);
        // The warning comes once the box is closed.
        for (size_t i = linesBefore; i < boxes[0].logLinesBefore; ++i)
            EXPECT_NE(log.lines()[i].text, warning);
        EXPECT_FALSE(row->isOn());
        EXPECT_FALSE(row->switchButton()->isChecked());
        EXPECT_EQ(filtersNamed(c.spout ? "VQ-SPOUT" : "VQ-NDI"), 0);
        EXPECT_FALSE(c.spout ? panel->spoutActive() : panel->ndiActive());
        EXPECT_FALSE(c.spout ? panel->spoutRunning() : panel->ndiRunning());

        // Started from outside the rows (as after a video reset), the same.
        row->setState(true);
        // The switch is set without a signal and the output is started directly; the same failure
        // must record a second box and leave the row off again.
        c.spout ? panel->startSpout() : panel->startNdi();
        ASSERT_TRUE(startsSettled());
        EXPECT_EQ(boxes.size(), 2u);
        EXPECT_FALSE(row->isOn());
        EXPECT_FALSE(c.spout ? panel->spoutActive() : panel->ndiActive());
    }
    // The holder still has its name.
    const auto lines = runPeer({"receive", "--name", "VQ-SPOUT", "--frames", "1",
                                "--timeout-ms", "5000", "--pixel", "10,10"});
    // An empty result means the peer timed out or wrote nothing. "frames=1" on the last line means
    // a frame arrived within the 5000 ms it was given.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("frames=1"), std::string::npos) << lines.back();
}

// A sender needs its first frames before it publishes: the window goes on
// meanwhile (its event loop keeps turning, here a zero timer), and the row
// shows what came of the start once that is known. A row switched off and
// a panel that goes while the start waits leave no filter, no box and no
// late change behind.
TEST_F(OutputsTest, StartingOutputLeavesTheWindowRunningAndTheRowShowsTheOutcome)
{
    registerNdiStandIn();
    // Then picks what happens once the start is known to be waiting: wait it out, switch the row
    // off, or delete the panel.
    enum class Then { Wait, SwitchOff, PanelGoes };
    const struct {
        const char *what;
        bool stored; // started by the set-up (the stored state), else by a click
        bool publishes;
        Then then;
        bool on;
        size_t boxes;
    } cases[] = {
        {"publishes after its first frames", false, true, Then::Wait, true, 0},
        {"never publishes", false, false, Then::Wait, false, 1},
        {"on at start-up, never publishes", true, false, Then::Wait, false, 1},
        {"switched off while it starts", false, true, Then::SwitchOff, false, 0},
        {"panel goes while it starts", false, true, Then::PanelGoes, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        standInPublishes = c.publishes;
        // Twenty frames keep the start waiting long enough to watch the event loop turn. When
        // publishes is false, the wait ends after 30 rendered frames and at least one second.
        standInFramesBeforePublishing = 20;
        standInFramesRendered = 0;
        // asked keeps starting() false until the start has been requested, so timer turns before
        // that point are not counted.
        bool asked = false;
        // The QPointer becomes null once rows is deleted, so starting() stops before it touches
        // the panel.
        QPointer<QWidget> panelRows;
        // Whether the start is under way: the filter attached, its outcome
        // not known yet.
        auto starting = [&] {
            return asked && panelRows && filtersNamed("VQ-NDI") == 1 && !panel->ndiRunning() &&
                   boxes.empty();
        };
        int turnsWhileStarting = 0;
        QTimer turns;
        turns.setInterval(0);
        // A zero-interval timer fires on every turn of the event loop, and each turn during the
        // start adds one.
        QObject::connect(&turns, &QTimer::timeout, [&] { turnsWhileStarting += starting(); });
        turns.start();

        if (c.stored) {
            // For a stored start, setUp itself starts the output, so asked must already be true
            // before makePanel runs.
            asked = true;
            makePanel(QStringLiteral("1"));
        } else {
            makePanel();
            asked = true;
            panel->ndiRow()->switchButton()->click();
        }
        panelRows = rows.get();
        Hx2OutputItemWidget *row = panel->ndiRow();
        // The start must still be waiting when control returns here, which shows that its outcome
        // arrives through the event loop rather than before start returns.
        ASSERT_TRUE(starting()) << "the start was over before the window went on";
        EXPECT_TRUE(row->isOn()); // as switched, until the outcome is known
        // Five counted turns show that the loop kept running while the start waited.
        ASSERT_TRUE(waitProcessing([&] { return turnsWhileStarting >= 5; }, kMachineWait));

        // This is the same measure as renderedFrames in mainoutput.cpp: total frames minus lagged
        // frames.
        const uint32_t framesBefore = obs_get_total_frames() - obs_get_lagged_frames();
        QElapsedTimer since;
        since.start();
        switch (c.then) {
        case Then::Wait:
            ASSERT_TRUE(waitProcessing([&] { return !starting(); }, kMachineWait));
            break;
        case Then::SwitchOff:
            row->switchButton()->click();
            break;
        case Then::PanelGoes:
            // Deleting rows deletes the panel with it, and the waiting filter must go without any
            // box.
            rows.reset();
            panel = nullptr;
            break;
        }
        // A start left waiting would end after at least thirty frames and a
        // second.
        ASSERT_TRUE(waitProcessing(
            [&] {
                // 45 frames and 1.5 s exceed the 30 frames and one second after which a waiting
                // start would end, so any late outcome would have shown by now.
                return obs_get_total_frames() - obs_get_lagged_frames() - framesBefore >= 45 &&
                       since.elapsed() >= 1500;
            },
            kMachineWait));
        EXPECT_EQ(filtersNamed("VQ-NDI"), c.on ? 1 : 0);
        EXPECT_EQ(boxes.size(), c.boxes);
        if (c.boxes)
            EXPECT_EQ(boxes[0].request.text, QString::fromUtf8(ndiBox));
        // After PanelGoes, row was deleted along with the panel, so only the filter count and the
        // boxes are checked.
        if (panel) {
            EXPECT_EQ(row->isOn(), c.on);
            EXPECT_EQ(row->switchButton()->isChecked(), c.on);
            EXPECT_EQ(panel->ndiRunning(), c.on);
            EXPECT_EQ(panel->ndiActive(), c.on);
        }
    }
}

TEST_F(OutputsTest, ReceiverInAnotherProcessSeesTheProgramPicture)
{
    makePanel();
    panel->spoutRow()->switchButton()->click();
    ASSERT_TRUE(startsSettled());
    ASSERT_TRUE(panel->spoutRunning());

    // The peer takes three frames, sampling the centre of the 320x180 canvas and a pixel near its
    // corner.
    const auto lines = runPeer({"receive", "--name", "VQ-SPOUT", "--frames", "3",
                                "--timeout-ms", "5000", "--pixel", "160,90", "--pixel", "5,5"});
    ASSERT_FALSE(lines.empty());
    // rfind at position 0 checks that the first line starts with the sender's name and size.
    EXPECT_EQ(lines.front().rfind("sender VQ-SPOUT 320x180 ", 0), 0u) << lines.front();
    int frames = 0;
    for (const std::string &line : lines) {
        // Only frame lines are counted; other lines the peer writes are skipped.
        if (line.rfind("frame ", 0) != 0)
            continue;
        ++frames;
        // " X,Y=BBGGRRAA": opaque green.
        EXPECT_NE(line.find(" 160,90=00ff00ff"), std::string::npos) << line;
        EXPECT_NE(line.find(" 5,5=00ff00ff"), std::string::npos) << line;
    }
    EXPECT_EQ(frames, 3);

    panel->spoutRow()->switchButton()->click();
    // The peer is asked again and again until it no longer lists the name, since the stop must
    // withdraw it.
    EXPECT_TRUE(waitUntil([&] { return !published("VQ-SPOUT"); }, kMachineWait));
}

TEST_F(OutputsTest, CopyButtonPutsTheSenderNameOnTheClipboardWithAToast)
{
    makePanel();
    for (Hx2OutputItemWidget *row : {panel->ndiRow(), panel->spoutRow()}) {
        const QString name = row->sourceName();
        SCOPED_TRACE(name.toStdString());
        // Putting other text on the clipboard first means the check cannot pass on an earlier
        // copy.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        row->copyButton()->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), name);
        QStringList toasts;
        // The toast is looked for among the top-level widgets by its label, and every toast shown
        // so far is collected.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *toast = qobject_cast<HxToast *>(w))
                if (auto *label = toast->findChild<QLabel *>(QStringLiteral("toastLabel")))
                    toasts << label->text();
        EXPECT_TRUE(toasts.contains(name + QStringLiteral("复制成功"))) << toasts.join(QLatin1Char(',')).toStdString();
    }
    // After both rows, the clipboard holds the name copied last.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("VQ-SPOUT"));
}

// What the operator sees of a row: its fill says whether the output is
// on, the box around the sender name keeps its own colour, and the panel
// shows outside the rounded corners.
TEST_F(OutputsTest, RowFillFollowsTheSwitch)
{
    registerNdiStandIn();
    makePanel();
    Hx2OutputItemWidget *row = panel->ndiRow();
    const Palette &palette = ThemeStore::instance().palette();
    // The expected roles below hold for this theme: off fills with ControlHighlight, on fills with
    // ItemExtra, and the name box is Item, as outputrowlooks picks for a cyan theme.
    ASSERT_EQ(ThemeStore::instance().themeId(), QStringLiteral("lmneoncyan"));
    QWidget *box = row->findChild<QWidget *>(QStringLiteral("horizontalWidget_2"));
    // The corner pixel, partly covered, lies between the panel and the fill.
    auto blended = [&](const QColor &corner, const QColor &fill) {
        const QColor panelColour = palette.color(Role::Panel);
        for (auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
            const int a = (panelColour.*channel)(), b = (fill.*channel)();
            const int c = (corner.*channel)();
            if (c < std::min(a, b) || c > std::max(a, b))
                return false;
        }
        return true;
    };
    auto look = [&] {
        // Processing events first lets pending repaints and style changes take effect before the
        // grab.
        processFor(50ms);
        const QImage image = row->grab().toImage();
        // A point three pixels into the name box at half its height, mapped into row coordinates.
        const QPoint inBox = box->mapTo(row, QPoint(3, box->height() / 2));
        // Three pixels in from the left edge at mid-height lies past the rounded corner, so it
        // shows the pure fill.
        const QColor fill = image.pixelColor(3, row->height() / 2);
        EXPECT_TRUE(blended(image.pixelColor(0, 0), fill))
            << image.pixelColor(0, 0).name().toStdString();
        return std::pair{fill.rgb(), image.pixelColor(inBox).rgb()};
    };
    EXPECT_EQ(look(), std::pair(palette.color(Role::ControlHighlight).rgb(),
                                palette.color(Role::Item).rgb()));
    // The click goes through the toggled lambda, whose showState calls update before the next
    // look.
    row->switchButton()->click();
    EXPECT_EQ(look(), std::pair(palette.color(Role::ItemExtra).rgb(),
                                palette.color(Role::Item).rgb()));
}
