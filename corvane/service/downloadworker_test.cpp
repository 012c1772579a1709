// Downloads of server files from the development service.

#include "downloadrun.h"
#include "downloadworker.h"
#include "mediadirectory.h"

#include "store/profile.h"

#include "testsupport/devservice.h"
#include "testsupport/logcapture.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <util/config-file.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.started()); }

    // Runs a worker over links on this thread until it completes.
    bool run(const QStringList &links, int inactivityMs = 30000, const QList<qint64> &sizes = {})
    {
        DownloadWorker worker(links, sizes);
        worker.setInactivityTimeout(inactivityMs);
        QSignalSpy complete(&worker, &DownloadWorker::downloadComplete);
        worker.downloadFiles(media());
        return waitProcessing([&] { return !complete.isEmpty(); }, 60s) && complete.count() == 1;
    }

    QString media() const { return dir.filePath(QStringLiteral("serverFiles")); }
    QString file(const char *name) const { return media() + QLatin1Char('/') + QLatin1String(name); }
    QString link(const char *name) const
    {
        return service.url(QStringLiteral("/media/") + QLatin1String(name));
    }
    QStringList files() const { return QDir(media()).entryList(QDir::Files, QDir::Name); }

    DevService service;
    QTemporaryDir dir;
};

} // namespace

TEST_F(DownloadTest, EmptyListCompletesAtOnce)
{
    DownloadWorker worker({});
    QSignalSpy complete(&worker, &DownloadWorker::downloadComplete);
    worker.downloadFiles(media());
    EXPECT_EQ(complete.count(), 1); // synchronously, no request
    EXPECT_TRUE(QDir(media()).exists());
}

TEST_F(DownloadTest, FetchesMissingFilesAndGoesOnAfterAFailure)
{
    ASSERT_TRUE(run({link("wedding.mp4"), link("gone.mp4"), link("stage.jpg"),
                     link("wedding.mp4"), QStringLiteral("no-slash"), link("")}));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("stage.jpg"), QStringLiteral("wedding.mp4")}));
    EXPECT_EQ(readAll(file("wedding.mp4")),
              fetch("GET", link("wedding.mp4"))); // whole and intact
    // The same name twice is fetched once; the failed one leaves nothing.
    EXPECT_EQ(service.requestCount(QStringLiteral("/media/wedding.mp4")), 2); // ours + the check above
    EXPECT_FALSE(QFile::exists(file("gone.mp4")));
    EXPECT_FALSE(QFile::exists(file("gone.mp4.part")));

    // Present files are skipped without a request.
    fetch("POST", service.url(QStringLiteral("/_dev/reset")));
    ASSERT_TRUE(run({link("wedding.mp4"), link("stage.jpg")}));
    EXPECT_EQ(service.requestCount(QStringLiteral("/media/wedding.mp4")), 0);
    EXPECT_EQ(service.requestCount(QStringLiteral("/media/stage.jpg")), 0);
}

TEST_F(DownloadTest, LeftoverPartIsNotAFileAndIsReplaced)
{
    QDir().mkpath(media());
    QFile leftover(file("stage.jpg.part"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a picture");
    leftover.close();

    ASSERT_TRUE(run({link("stage.jpg")}));
    EXPECT_EQ(files(), QStringList{QStringLiteral("stage.jpg")});
    EXPECT_EQ(readAll(file("stage.jpg")), fetch("GET", link("stage.jpg")));
}

TEST_F(DownloadTest, DownloadCutShortIsNotKeptAndIsLoggedWithItsAddress)
{
    // The line goes after 1000 bytes: with the full length announced, or
    // in the middle of a chunked reply (measured by the listed size).
    const QList<qint64> sizes{fetch("GET", link("stage.jpg")).size(),
                              fetch("GET", link("logo.png")).size()};
    for (const char *kind : {"short", "cutchunked"}) {
        SCOPED_TRACE(kind);
        fetch("POST", service.url(QStringLiteral("/_dev/reset")));
        service.fault(QStringLiteral("/media/stage.jpg"), QLatin1String(kind));
        LogCapture log;
        ASSERT_TRUE(run({link("stage.jpg"), link("logo.png")}, 30000, sizes));
        EXPECT_EQ(files(), QStringList{QStringLiteral("logo.png")});
        EXPECT_FALSE(QFile::exists(file("stage.jpg.part")));
        EXPECT_TRUE(log.contains(LOG_WARNING, "Download failed: " + link("stage.jpg").toStdString()));
        EXPECT_FALSE(log.contains("File saved: " + file("stage.jpg").toStdString()));
        EXPECT_TRUE(log.contains(LOG_INFO, "File saved: " + file("logo.png").toStdString()));

        // The next run fetches it whole.
        fetch("POST", service.url(QStringLiteral("/_dev/reset")));
        ASSERT_TRUE(run({link("stage.jpg"), link("logo.png")}));
        EXPECT_EQ(readAll(file("stage.jpg")), fetch("GET", link("stage.jpg")));
        QFile::remove(file("stage.jpg"));
        QFile::remove(file("logo.png"));
    }
}

TEST_F(DownloadTest, FileLeftIncompleteIsFetchedAgain)
{
    ASSERT_TRUE(run({link("stage.jpg"), link("logo.png")}));
    const QByteArray whole = readAll(file("stage.jpg"));
    ASSERT_GT(whole.size(), 1000);
    const QList<qint64> listed{whole.size(), readAll(file("logo.png")).size()};
    // Cut short after it was saved (a full disk, a copy that broke off), or
    // saved short by an older version that noted no length: known by the
    // remembered length, or by the size the service lists.
    const struct {
        const char *name;
        bool lengthRemembered;
        bool sizeListed;
        bool fetched;
    } cases[] = {
        {"remembered length", true, false, true},
        {"listed size", false, true, true},
        {"nothing to measure by: kept as it is", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::resize(file("stage.jpg"), 1000));
        if (!c.lengthRemembered)
            QFile::remove(DownloadWorker::lengthFile(file("stage.jpg")));
        fetch("POST", service.url(QStringLiteral("/_dev/reset")));
        ASSERT_TRUE(run({link("stage.jpg"), link("logo.png")}, 30000,
                        c.sizeListed ? listed : QList<qint64>{}));
        EXPECT_EQ(service.requestCount(QStringLiteral("/media/stage.jpg")), c.fetched ? 1 : 0);
        EXPECT_EQ(readAll(file("stage.jpg")).size(), c.fetched ? whole.size() : 1000);
        EXPECT_EQ(service.requestCount(QStringLiteral("/media/logo.png")), 0); // whole: kept
        EXPECT_EQ(files(), (QStringList{QStringLiteral("logo.png"), QStringLiteral("stage.jpg")}));
    }
    EXPECT_EQ(readAll(file("stage.jpg")).left(1000), whole.left(1000));
}

TEST_F(DownloadTest, StalledDownloadTimesOutAndTheRunGoesOn)
{
    service.fault(QStringLiteral("/media/opening.mp4"), QStringLiteral("delay"), 0, {}, 20000);
    ASSERT_TRUE(run({link("opening.mp4"), link("stage.jpg")}, 500));
    EXPECT_EQ(files(), QStringList{QStringLiteral("stage.jpg")});
}

TEST_F(DownloadTest, TricklingDownloadIsGivenUpAndTheRunGoesOn)
{
    // A byte every 100 ms never leaves the line silent, but is no download.
    service.fault(QStringLiteral("/media/stage.jpg"), QStringLiteral("trickle"), 0, {}, 100);
    LogCapture log;
    ASSERT_TRUE(run({link("stage.jpg"), link("logo.png")}, 500));
    EXPECT_EQ(files(), QStringList{QStringLiteral("logo.png")});
    EXPECT_FALSE(QFile::exists(file("stage.jpg.part")));
    EXPECT_TRUE(log.contains(LOG_WARNING, "Download failed: " + link("stage.jpg").toStdString() +
                                              ": fewer than 1024 bytes in 500 ms"));
}

TEST_F(DownloadTest, RunWorksOnItsOwnThreadAndReportsOnTheOwners)
{
    QObject owner;
    auto *run = new DownloadRun({link("scenery.mp4")}, media(), &owner);
    QThread *reportedOn = nullptr;
    QObject::connect(run, &DownloadRun::finished, &owner,
                     [&] { reportedOn = QThread::currentThread(); });
    QPointer<DownloadWorker> worker = run->worker();
    run->start();
    ASSERT_TRUE(waitProcessing([&] { return reportedOn != nullptr; }, 60s));
    EXPECT_EQ(reportedOn, QThread::currentThread());
    EXPECT_TRUE(QFile::exists(file("scenery.mp4")));
    EXPECT_TRUE(waitProcessing([&] { return worker.isNull(); }, 10s)); // gone with its thread
    delete run;
}

TEST(MediaDirectory, SettlesOnTheProfileSettingOrTheDataFolder)
{
    TempHome home;
    QTemporaryDir dir;
    // The same folder the engine gives a fresh profile.
    const QString fallback = home.path() + QStringLiteral("/.local/share/lumora/serverFiles");
    const struct {
        QString stored;
        QString expected;
    } cases[] = {
        {QString(), fallback},
        {QStringLiteral("C:/Program Files/x"), fallback},
        {dir.filePath(QStringLiteral("mine")), dir.filePath(QStringLiteral("mine"))},
    };
    for (const auto &c : cases) {
        config_t *basic = nullptr;
        const QByteArray path = dir.filePath(QStringLiteral("basic.ini")).toUtf8();
        ASSERT_EQ(config_open(&basic, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
        config_set_string(basic, "General", "MediaPath", c.stored.toUtf8().constData());
        config_save(basic);
        Profile profile(basic);
        EXPECT_EQ(mediadirectory::settle(profile), c.expected);
        config_close(basic); // written through: read it back from the file
        ASSERT_EQ(config_open(&basic, path.constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
        EXPECT_EQ(QString::fromUtf8(config_get_string(basic, "General", "MediaPath")), c.expected);
        EXPECT_TRUE(QDir(c.expected).exists());
        config_close(basic);
    }
}
