#include "startup.h"

#include "applog.h"
#include "commandline.h"
#include "hxapp.h"
#include "logfiles.h"
#include "qtmessages.h"

#include "base/startuperror.h"
#include "base/userpaths.h"
#include "platform/fontfallback.h"
#include "platform/memorypolicy.h"
#include "platform/relaunch.h"
#include "platform/termination.h"
#include "store/configstore.h"
#include "uikit/stylesheets.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <obs.h>
#include <util/profiler.hpp>

namespace {

const char *const runProgramInit = "run_program_init";

// libobs's profiler keeps every distinct duration it has measured, so over a
// day of showing its tables only grow (about 10 MB an hour with the show
// running). It records the start-up and the first minutes of the show, which
// is what its dump at exit is read for, and stops then.
constexpr int profiledMinutes = 5;

void showErrorBox(const QString &message)
{
    QMessageBox::critical(nullptr, QStringLiteral("Error"), message);
}

uint64_t maxLogs(config_t *globalConfig)
{
    return config_get_uint(globalConfig, "General", "MaxLogs");
}

void applyHostOverride(const QStringList &arguments)
{
    const std::optional<QString> host = commandline::hostOverride(arguments);
    if (!host)
        return;
    ConfigStore::instance().setValue(QStringLiteral("host"), *host);
    blog(LOG_INFO, "Command Line Override: host set to %s",
         host->toUtf8().constData());
}

// Everything between the application object's birth and death. Returns the
// exit code; StartupError escapes to the caller while the application
// object still exists.
int runApplication(HxApp &app, const StartupOptions &options, AppLog &log,
                   ScopeProfiler &initSection)
{
    // From here on Ctrl+C and SIGTERM end the run in order; during start-up
    // they take effect as soon as the event loop runs.
    termination::onRequest(&app, [&app]() { app.requestQuit(); });

    fontfallback::install();
    QFont font = app.font();
    font.setFamily(QStringLiteral("Microsoft YaHei UI"));
    font.setPointSize(10);
    app.setFont(font);

    const QString programDir = options.programDirectory.isEmpty()
                                   ? QCoreApplication::applicationDirPath()
                                   : options.programDirectory;
    QDir::setCurrent(programDir);

    app.AppInit();

    logfiles::pruneOldest(userpaths::configPath(userpaths::profilerDataDir),
                          maxLogs(app.GlobalConfig()));
    log.open(userpaths::configPath(userpaths::logsDir), maxLogs(app.GlobalConfig()));
    installQtMessageHandler();

    const QStringList arguments = app.arguments();
    if (arguments.size() > 1)
        blog(LOG_INFO, "Command Line Arguments: %s",
             commandline::argumentsLine(arguments).toUtf8().constData());

    stylesheets::applyApplicationStyleSheet(app);

    // Before the engine start: the main window built there talks to the
    // service at once, and must reach the one the command line names.
    applyHostOverride(arguments);

    if (!app.OBSInit())
        return 0;

    initSection.Stop();
    QTimer::singleShot(profiledMinutes * 60 * 1000, &app, [] {
        profiler_stop();
        blog(LOG_INFO, "Profiler stopped after the first %d minutes; its dump at exit holds them",
             profiledMinutes);
    });
    return app.exec();
}

void dumpProfiler(const AppLog &log, profiler_name_store_t *names)
{
    profiler_stop();
    profiler_snapshot_t *snapshot = profile_snapshot_create();
    profiler_print(snapshot);
    profiler_print_time_between_calls(snapshot);
    log.writeProfilerDump(snapshot,
                          userpaths::configPath(userpaths::profilerDataDir));
    profile_snapshot_free(snapshot);
    profiler_free();
    profiler_name_store_free(names);
}

struct RunOutcome {
    int exitCode = 0;
    bool restart = false;
    std::string programFile;
};

RunOutcome runOnce(int argc, char **argv, const StartupOptions &options)
{
    // Crash handler, error mode and token privileges are Windows matters;
    // nothing here relies on them.
    AppLog log;

    profiler_name_store_t *names = profiler_name_store_create();
    profiler_start();
    profile_register_root(runProgramInit, 0);
    ScopeProfiler initSection(runProgramInit);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // Web pages come from a module loaded later; they need this set now.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::addLibraryPath(QStringLiteral("."));
    qputenv("QT_NO_SUBTRACTOPAQUESIBLINGS", "1");

    RunOutcome outcome;
    {
        HxApp app(argc, argv, names);
        outcome.programFile = QFile::encodeName(app.applicationFilePath()).toStdString();
        try {
            outcome.exitCode = runApplication(app, options, log, initSection);
            outcome.restart = app.restartRequested();
        } catch (const std::exception &error) {
            char message[4096];
            snprintf(message, sizeof(message), "%s", error.what());
            blog(LOG_ERROR, "%s", message);
            const QString text = QString::fromUtf8(message);
            if (options.showFatalError)
                options.showFatalError(text);
            else
                showErrorBox(text);
            outcome.exitCode = -1;
        }
    }

    initSection.Stop();
    dumpProfiler(log, names);
    return outcome;
}

} // namespace

int runProgram(int argc, char **argv, const StartupOptions &options)
{
    // Before the program starts its threads: the frames of the background's
    // videos, made and freed on threads that come and go with every switch,
    // must not pile up in the allocator's arenas (see memorypolicy.h). A
    // sanitizer's allocator has no such setting and refuses; nothing to do.
    memorypolicy::returnLargeBlocks();
    const RunOutcome outcome = runOnce(argc, argv, options);
    if (outcome.restart) {
        if (options.relaunch)
            options.relaunch(outcome.programFile);
        else
            relaunch::replaceProcess(outcome.programFile);
    }
    return outcome.exitCode;
}
