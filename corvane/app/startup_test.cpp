// The start-up routine as a whole: in process for the failure paths (the
// error box is recorded instead of shown), and the real program as a child
// process for a full run from a fresh home to an orderly exit.

#include "startup.h"

#include "hxapp.h"

#include "mainwindow/hx2mainwindow.h"

#include "testsupport/childprocess.h"
#include "testsupport/temphome.h"
#include "testsupport/testhttpserver.h"
#include "testsupport/textfiles.h"

#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <obs.h>

#include <atomic>
#include <csignal>
#include <regex>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::string runDir = CORVANE_RUN_DIR;

struct Recorded {
    QStringList boxes;
};

int runInProcess(const QString &programDir, Recorded &recorded)
{
    StartupOptions options;
    options.programDirectory = programDir;
    options.showFatalError = [&recorded](const QString &message) {
        recorded.boxes << message;
    };
    char name[] = "corvane";
    char *argv[] = {name, nullptr};
    return runProgram(1, argv, options);
}

std::string onlyFile(const std::string &dir)
{
    const std::vector<std::string> files = listDirectory(dir);
    return files.size() == 1 ? dir + "/" + files[0] : std::string();
}

// An account service that knows the signed-in account and has empty lists.
void serveSignedIn(TestHttpServer &service)
{
    const TestHttpServer::Response ok{200, "application/json", R"({"code": 0, "data": {}})"};
    const TestHttpServer::Response empty{200, "application/json", R"({"code": 0, "data": []})"};
    for (const char *path : {"/screen/app/login", "/screen/app/status", "/screen/app/main"})
        service.route(path, ok);
    for (const char *path : {"/screen/config/app", "/screen/resource-cate/list",
                             "/screen/resource/list", "/screen/resource-url/list"})
        service.route(path, empty);
}

const char *const signedInUser = "[General]\nactive=13800000000\n\n[13800000000]\ntoken=t-1\n";

} // namespace

TEST(Startup, MissingEngineTextsShowTheErrorBoxAndExitMinusOne)
{
    TempHome home;
    QTemporaryDir emptyProgramDir;
    Recorded recorded;

    EXPECT_EQ(runInProcess(emptyProgramDir.path(), recorded), -1);

    EXPECT_EQ(recorded.boxes, QStringList{QStringLiteral("Failed to load locale")});
    // Nothing after the failing step ran.
    EXPECT_FALSE(QDir(QString::fromStdString(
                          home.configPath("lumora/basic/profiles/Untitled")))
                     .exists());
}

TEST(Startup, EngineInitialisationFailureShowsTheErrorBox)
{
    TempHome home;
    // basic.ini cannot be opened as a file.
    QDir().mkpath(QString::fromStdString(
        home.configPath("lumora/basic/profiles/Untitled/basic.ini")));
    Recorded recorded;

    EXPECT_EQ(runInProcess(QString::fromStdString(runDir), recorded), -1);

    EXPECT_EQ(recorded.boxes,
              QStringList{QStringLiteral("Failed to load basic.ini")});
    const std::string log = readTextFile(onlyFile(home.configPath("lumora/logs")));
    EXPECT_NE(log.find("Failed to load basic.ini"), std::string::npos);
}

class ProgramRun : public ::testing::Test {
protected:
    // Starts the real program and waits until its modules are loaded. The
    // account service it talks to is a closed port of this machine.
    void start(const std::vector<std::string> &arguments,
               const std::string &host = "http://127.0.0.1:9", const std::string &userIni = "")
    {
        const QString data = home.path() + QStringLiteral("/.local/share/lumora");
        QDir().mkpath(data);
        writeTextFile((data + QStringLiteral("/run_config.ini")).toStdString(),
                      "[General]\nhost=" + host + "\n");
        if (!userIni.empty())
            writeTextFile((data + QStringLiteral("/user.ini")).toStdString(), userIni);
        program = std::make_unique<ChildProcess>(
            runDir + "/corvane", arguments,
            std::map<std::string, std::string>{
                {"HOME", home.path().toStdString()}},
            home.path().toStdString() + "/stdout.txt");
        const std::string logs = home.configPath("lumora/logs");
        ASSERT_TRUE(waitUntil(
            [&]() {
                const std::string file = onlyFile(logs);
                return !file.empty() &&
                       readTextFile(file).find("Loaded Modules:") !=
                           std::string::npos;
            },
            60s))
            << readTextFile(home.path().toStdString() + "/stdout.txt");
        // The event loop is running once the encoder defaults are saved.
        ASSERT_TRUE(waitUntil(
            [&]() {
                return readTextFile(home.configPath(
                           "lumora/basic/profiles/Untitled/basic.ini"))
                           .find("QualityPreset") != std::string::npos;
            },
            30s));
    }

    // The service refuses the request to failing, whose answer the program
    // shows in a message box; the termination request comes while it is up.
    void terminateWhileABoxIsUp(const char *failing, bool windowShown)
    {
        TestHttpServer service;
        serveSignedIn(service);
        service.route(failing,
                      {200, "application/json", R"({"code": 7, "error": "服务维护中"})"});
        start({}, service.url(""), signedInUser);
        ASSERT_TRUE(waitUntil([&] { return service.requestCount(failing) > 0; }, 60s));
        // The answer is logged just before the box opens; the termination
        // request reaches the program through an event loop, the box's.
        ASSERT_TRUE(waitUntil(
            [&] {
                return logText().find(std::string("[HX2] ") + failing + ": ") !=
                       std::string::npos;
            },
            60s))
            << logText();
        ASSERT_EQ(program->waitForExit(0ms), std::nullopt);

        program->signal(SIGTERM);
        EXPECT_EQ(program->waitForExit(60s), std::optional<int>(0));
        EXPECT_NE(logText().find("Freeing OBS context data"), std::string::npos);
        // Like closing the window: its state is stored (the outputs' always;
        // the background only when one was chosen in this run).
        const std::string state = readTextFile(home.path().toStdString() +
                                               "/.local/share/lumora/run_config.ini");
        EXPECT_EQ(state.find("ndiStatus=") != std::string::npos, windowShown) << state;
    }

    std::string logText() const
    {
        return readTextFile(onlyFile(home.configPath("lumora/logs")));
    }

    TempHome home;
    std::unique_ptr<ChildProcess> program;
};

TEST_F(ProgramRun, FreshHomeRunsUntilCtrlCAndShutsDownInOrder)
{
    start({"-c", "http://127.0.0.1:9", "--verbose"});
    EXPECT_EQ(program->waitForExit(1s), std::nullopt) << "exited on its own";

    program->signal(SIGINT);
    EXPECT_EQ(program->waitForExit(60s), std::optional<int>(0));

    const std::string global = readTextFile(home.configPath("lumora/global.ini"));
    for (const char *line :
         {"Profile=Untitled", "ProfileDir=Untitled", "SceneCollection=Untitled",
          "SceneCollectionFile=Untitled", "Pre19Defaults=false"})
        EXPECT_NE(global.find(line), std::string::npos) << line;
    const std::string basic = readTextFile(
        home.configPath("lumora/basic/profiles/Untitled/basic.ini"));
    EXPECT_NE(basic.find("Name=Untitled"), std::string::npos);
    EXPECT_NE(basic.find("StreamEncoder=x264"), std::string::npos);

    // Every line of the dated log carries the time prefix.
    const std::string logFile = onlyFile(home.configPath("lumora/logs"));
    const std::string logName = logFile.substr(logFile.rfind('/') + 1);
    EXPECT_TRUE(std::regex_match(
        logName, std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.txt)")));
    for (const std::string &line : readLines(logFile))
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d\d:\d\d:\d\d\.\d{3}: )")))
            << line;
    const std::string log = logText();
    for (const char *text :
         {"Command Line Arguments: -c http://127.0.0.1:9 --verbose",
          "Browser Hardware Acceleration: false", "Loaded Modules:",
          "GPU auto-detect: LOW-END", "Command Line Override: host set to "
                                      "http://127.0.0.1:9",
          "Freeing OBS context data"})
        EXPECT_NE(log.find(text), std::string::npos) << text;

    // The host override is kept for later runs.
    EXPECT_NE(readTextFile(home.path().toStdString() +
                           "/.local/share/lumora/run_config.ini")
                  .find("host=http://127.0.0.1:9"),
              std::string::npos);

    // The profiler dump lies next to the logs, named after the log.
    const std::string dump = home.configPath("lumora/profiler_data/") +
                             logName.substr(0, logName.size() - 4) + ".csv.gz";
    const std::string gz = readTextFile(dump);
    ASSERT_GE(gz.size(), 2u) << dump;
    EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
}

TEST_F(ProgramRun, TerminationSignalEndsTheRunLikeCtrlC)
{
    start({});
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(60s), std::optional<int>(0));
    EXPECT_EQ(logText().find("Command Line Arguments"), std::string::npos);
    EXPECT_NE(logText().find("Freeing OBS context data"), std::string::npos);
}

// A terminal's Ctrl+C reaches the whole process group, and a wrapper script
// may pass the same request on: signals arriving together are one request.
TEST_F(ProgramRun, SignalsArrivingTogetherAreOneOrderlyShutDown)
{
    start({});
    program->signal(SIGINT);
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(60s), std::optional<int>(0));
    EXPECT_NE(logText().find("Freeing OBS context data"), std::string::npos);
}

namespace {

// Runs fn on the application thread of the program running in this process
// once its main window is visible; gives up after timeout.
void whenMainWindowShown(std::function<void(Hx2MainWindow &)> fn, std::atomic<bool> &done)
{
    const auto until = std::chrono::steady_clock::now() + 90s;
    while (!done && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(200ms);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            continue;
        QMetaObject::invokeMethod(
            app,
            [fn, &done] {
                Hx2MainWindow *window = App()->GetMainWindow();
                if (done || !window || !window->isVisible())
                    return;
                done = true;
                fn(*window);
            },
            Qt::QueuedConnection);
    }
}

// A home whose stored account is signed in at service; returns its data
// directory.
QString signedInHome(const TempHome &home, TestHttpServer &service)
{
    serveSignedIn(service);
    const QString data = home.path() + QStringLiteral("/.local/share/lumora");
    QDir().mkpath(data);
    writeTextFile((data + QStringLiteral("/run_config.ini")).toStdString(),
                  "[General]\nhost=" + service.url("") + "\n");
    writeTextFile((data + QStringLiteral("/user.ini")).toStdString(), signedInUser);
    return data;
}

// Runs the program in process; fn acts on the main window once it shows.
int runWhenShown(const StartupOptions &options, std::function<void(Hx2MainWindow &)> fn)
{
    std::atomic<bool> done{false};
    std::thread driver(whenMainWindowShown, std::move(fn), std::ref(done));
    char name[] = "corvane";
    char *argv[] = {name, nullptr};
    const int exitCode = runProgram(1, argv, options);
    done = true;
    driver.join();
    return exitCode;
}

} // namespace

// Signing out ends the run in order and starts the program again as the
// very last step: by then libobs is shut down and the log and profiler dump
// are written. The new run signs in anew with the stored service.
TEST(Restart, SigningOutStartsTheProgramAgainAfterTheShutDown)
{
    TempHome home;
    TestHttpServer service;
    const QString data = signedInHome(home, service);

    struct AtRelaunch {
        int calls = 0;
        std::string programFile;
        bool engineDown = false, appGone = false, logComplete = false, dumpWritten = false;
    } at;
    StartupOptions options;
    options.programDirectory = QString::fromStdString(runDir);
    options.relaunch = [&](const std::string &programFile) {
        ++at.calls;
        at.programFile = programFile;
        at.engineDown = !obs_initialized();
        at.appGone = QCoreApplication::instance() == nullptr;
        const std::string log = readTextFile(onlyFile(home.configPath("lumora/logs")));
        at.logComplete = log.find("Freeing OBS context data") != std::string::npos &&
                         log.find("signed out") != std::string::npos;
        at.dumpWritten = !onlyFile(home.configPath("lumora/profiler_data")).empty();
    };

    const int exitCode = runWhenShown(options, [](Hx2MainWindow &window) {
        // The account popup's sign-out button.
        window.findChild<QPushButton *>(QStringLiteral("userIconButton"))->click();
        QWidget *popup = window.findChild<QWidget *>(QStringLiteral("userInfoDialog"));
        if (popup)
            popup->findChild<QPushButton *>(QStringLiteral("signOutButton"))->click();
    });

    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(at.calls, 1);
    EXPECT_TRUE(at.engineDown);
    EXPECT_TRUE(at.appGone);
    EXPECT_TRUE(at.logComplete);
    EXPECT_TRUE(at.dumpWritten);
    EXPECT_EQ(readTextFile((data + QStringLiteral("/user.ini")).toStdString()).find("t-1"),
              std::string::npos)
        << "the token stayed";

    // The new run (here the program of the run tree) reaches the service.
    const int loginsBefore = service.requestCount("/screen/app/login");
    ChildProcess next(runDir + "/corvane", {}, {{"HOME", home.path().toStdString()}},
                      home.path().toStdString() + "/next.txt");
    EXPECT_TRUE(waitUntil(
        [&] { return service.requestCount("/screen/app/login") > loginsBefore; }, 60s))
        << readTextFile(home.path().toStdString() + "/next.txt");
    next.signal(SIGTERM);
    EXPECT_EQ(next.waitForExit(60s), std::optional<int>(0));
}

// Turning the web pages' hardware acceleration over and choosing "重启"
// stores what closing the window stores, ends the run in order and only
// then starts the program again, still signed in; the new value is stored.
TEST(Restart, HardwareAccelerationRestartStoresTheWindowFirst)
{
    TempHome home;
    TestHttpServer service;
    const QString data = signedInHome(home, service);
    const std::string runConfig = (data + QStringLiteral("/run_config.ini")).toStdString();

    struct AtRelaunch {
        int calls = 0;
        bool engineDown = false, appGone = false;
        std::string runConfig, globalConfig;
    } at;
    StartupOptions options;
    options.programDirectory = QString::fromStdString(runDir);
    options.relaunch = [&](const std::string &) {
        ++at.calls;
        at.engineDown = !obs_initialized();
        at.appGone = QCoreApplication::instance() == nullptr;
        at.runConfig = readTextFile(runConfig);
        at.globalConfig = readTextFile(home.configPath("lumora/global.ini"));
    };

    QStringList questions;
    const int exitCode = runWhenShown(options, [&questions](Hx2MainWindow &window) {
        window.setMessagePresenter([&questions](const MessageRequest &request) {
            questions << request.text;
            return request.acceptText == QStringLiteral("重启");
        });
        // The dialog runs modally: it is answered from inside its loop.
        QTimer::singleShot(300, &window, [&window] {
            auto *hwAccel = window.findChild<QCheckBox *>(QStringLiteral("hwAccelCheckBox"));
            ASSERT_NE(hwAccel, nullptr);
            hwAccel->toggle();
            hwAccel->window()->close();
        });
        window.openPreferences();
    });

    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0],
              QStringLiteral("硬件加速的改动需要重启软件后才能生效，是否现在重启程序？"));
    ASSERT_EQ(at.calls, 1);
    EXPECT_TRUE(at.engineDown);
    EXPECT_TRUE(at.appGone);
    // The outputs' state is always stored; the background's only once one
    // was brought back or chosen (this run restarts before its restore).
    for (const char *key : {"ndiStatus=", "spoutStatus="})
        EXPECT_NE(at.runConfig.find(key), std::string::npos) << key << " not stored";
    EXPECT_NE(at.globalConfig.find("BrowserHWAccel=true"), std::string::npos)
        << at.globalConfig;
    EXPECT_NE(readTextFile((data + QStringLiteral("/user.ini")).toStdString()).find("t-1"),
              std::string::npos)
        << "the sign-in was dropped";
}

// A termination request while a message box runs its own event loop ends
// the run in order like any other: the box goes, libobs shuts down, the exit
// code is 0.
TEST_F(ProgramRun, TerminationWhileABoxIsOverTheMainWindow)
{
    terminateWhileABoxIsUp("/screen/resource/list", true);
}

TEST_F(ProgramRun, TerminationWhileABoxIsUpAtStartUp)
{
    terminateWhileABoxIsUp("/screen/app/login", false);
}
