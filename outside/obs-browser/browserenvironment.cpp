#include "browserenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickWindow>
#include <QThread>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <util/base.h>

#include <cstdlib>
#include <vector>
#include <unistd.h>

namespace browserenvironment {

namespace {

QWebEngineProfile *sharedProfile = nullptr;
// Profiles replaced by a reset; pages may still use them until the end.
std::vector<QWebEngineProfile *> retiredProfiles;
bool renewed = false;
std::string storageDirectory;

void appendChromiumFlags(const char *flags)
{
    const char *current = getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string value = current && *current ? std::string(current) + " " : "";
    value += flags;
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", value.c_str(), 1);
}

} // namespace

void prepare(bool hardwareAcceleration, const std::string &storagePath)
{
    // Without a configuration directory libobs hands out a path relative to
    // the current directory; the page engine's storage does not work there
    // (it retries without end, at a full core), so pages then keep nothing.
    if (!storagePath.empty() && storagePath.front() != '/') {
        blog(LOG_INFO, "[obs-browser] no configuration directory; pages keep no "
                       "storage");
        storageDirectory.clear();
    } else {
        storageDirectory = storagePath;
    }

    if (geteuid() == 0 && !getenv("QTWEBENGINE_DISABLE_SANDBOX"))
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);

    // Pages on the venue screens play their media without a click.
    appendChromiumFlags("--autoplay-policy=no-user-gesture-required");
    if (!hardwareAcceleration) {
        appendChromiumFlags("--disable-gpu");
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    }
    blog(LOG_INFO, "[obs-browser] pages render %s",
         hardwareAcceleration ? "with the GPU where it works" : "in software");
}

QWebEngineProfile *profile()
{
    if (sharedProfile)
        return sharedProfile;
    if (storageDirectory.empty() || renewed) {
        sharedProfile = new QWebEngineProfile(); // in memory only
    } else {
        sharedProfile = new QWebEngineProfile(QStringLiteral("obs-browser"));
        const QString path = QString::fromStdString(storageDirectory);
        QDir().mkpath(path);
        sharedProfile->setPersistentStoragePath(path);
        sharedProfile->setCachePath(path + QStringLiteral("/Cache"));
    }
    // A local page reads no other local file and reaches no address on the
    // network; pages on the web cannot reach local files anyway.
    QWebEngineSettings *settings = sharedProfile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    return sharedProfile;
}

void renewProfile()
{
    if (sharedProfile) {
        // Its HTTP cache is not cleared: clearing runs on after the call
        // and must not meet the profile's deletion at shut-down (the page
        // engine's heap is corrupted then). Later pages start in a profile
        // held in memory, which never reads the old cache.
        sharedProfile->cookieStore()->deleteAllCookies();
        sharedProfile->clearAllVisitedLinks();
        retiredProfiles.push_back(sharedProfile);
        sharedProfile = nullptr;
    }
    renewed = true;
    blog(LOG_INFO, "[obs-browser] stored page data dropped; pages start afresh");
}

void shutdown()
{
    if (!onGuiThread())
        return; // nothing of Qt can be touched from here
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete sharedProfile;
    sharedProfile = nullptr;
    for (QWebEngineProfile *retired : retiredProfiles)
        delete retired;
    retiredProfiles.clear();
}

bool onGuiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runOnGui(std::function<void()> fn)
{
    if (onGuiThread()) {
        fn();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app)
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

} // namespace browserenvironment
