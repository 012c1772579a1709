// Downloads of server files from the development service.

#include "downloadrun.h"
#include "downloadworker.h"
#include "mediadirectory.h"

#include "store/profile.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/logcapture.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <util/config-file.h>

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>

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

    // Runs a worker over links on this thread until it completes; the
    // links it reported as failed, with their reasons, are in failures.
    bool run(const QStringList &links, int inactivityMs = 30000, const QList<qint64> &sizes = {})
    {
        DownloadWorker worker(links, sizes);
        worker.setInactivityTimeout(inactivityMs);
        QSignalSpy complete(&worker, &DownloadWorker::downloadComplete);
        QSignalSpy failed(&worker, &DownloadWorker::downloadFailed);
        worker.downloadFiles(media());
        const bool done =
            waitProcessing([&] { return !complete.isEmpty(); }, 60s) && complete.count() == 1;
        failures.clear();
        for (const QList<QVariant> &f : failed)
            failures.insert(f.at(0).toString(), f.at(1).toString());
        return done;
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
    QMap<QString, QString> failures;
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
        {"listed size, against a remembered length that agrees with the file", true, true, true},
        {"nothing to measure by: kept as it is", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::resize(file("stage.jpg"), 1000));
        QFile::remove(DownloadWorker::lengthFile(file("stage.jpg")));
        if (c.lengthRemembered && c.sizeListed) {
            // As an older version kept a short reply that announced 1000.
            QFile length(DownloadWorker::lengthFile(file("stage.jpg")));
            ASSERT_TRUE(length.open(QIODevice::WriteOnly));
            length.write("1000");
        } else if (c.lengthRemembered) {
            QFile length(DownloadWorker::lengthFile(file("stage.jpg")));
            ASSERT_TRUE(length.open(QIODevice::WriteOnly));
            length.write(QByteArray::number(whole.size()));
        }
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

// A reply that is whole by its own account (1000 bytes announced and sent)
// but shorter than the service lists the file is not kept.
TEST_F(DownloadTest, ReplyOfAnotherSizeThanListedIsNotKept)
{
    const qint64 whole = fetch("GET", link("stage.jpg")).size();
    ASSERT_GT(whole, 1000);
    service.fault(QStringLiteral("/media/stage.jpg"), QStringLiteral("truncated"));
    LogCapture log;
    ASSERT_TRUE(run({link("stage.jpg")}, 30000, {whole}));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(failures.contains(link("stage.jpg")));
    EXPECT_TRUE(log.contains(LOG_WARNING, QStringLiteral("Download failed: %1: 1000 bytes arrived, "
                                                         "the service lists %2")
                                              .arg(link("stage.jpg"))
                                              .arg(whole)
                                              .toStdString()));

    // The disk would be left (nearly) full: given up, listed or not.
    fetch("POST", service.url(QStringLiteral("/_dev/reset")));
    {
        DownloadWorker worker({link("opening.mp4")});
        worker.setDiskReserve(std::numeric_limits<qint64>::max());
        QSignalSpy failed(&worker, &DownloadWorker::downloadFailed);
        QSignalSpy complete(&worker, &DownloadWorker::downloadComplete);
        worker.downloadFiles(media());
        ASSERT_TRUE(waitProcessing([&] { return !complete.isEmpty(); }, kMachineWait));
        ASSERT_EQ(failed.count(), 1);
        EXPECT_TRUE(failed.at(0).at(1).toString().endsWith(QStringLiteral("would stay free on the disk")));
        EXPECT_TRUE(files().isEmpty());
    }

    // Listed smaller than it is: given up once more has arrived.
    fetch("POST", service.url(QStringLiteral("/_dev/reset")));
    ASSERT_TRUE(run({link("opening.mp4")}, 30000, {1000}));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(failures.value(link("opening.mp4")),
              QStringLiteral("more than the 1000 bytes the service lists"));
}

// Only http and https links are fetched: a local file named by the service
// is never copied into the media folder.
TEST_F(DownloadTest, OnlyWebLinksAreFetched)
{
    QFile secret(dir.filePath(QStringLiteral("user.ini")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("[13800000000]\nuser_chk=c2VjcmV0\n");
    secret.close();
    const QString port = QString::number(QUrl(service.url()).port());
    const QStringList refused{
        QStringLiteral("file://") + secret.fileName(),
        QStringLiteral("FILE://") + secret.fileName(),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("data:image/png;base64,iVBORw0KGgo="),
        QStringLiteral("javascript:alert(1)/x.png"),
        QStringLiteral("ftp://127.0.0.1:") + port + QStringLiteral("/media/logo.png"),
        QStringLiteral("../media/logo.png"),
        QStringLiteral("/media/logo.png"),
        QString(),
    };
    const QString upper = QStringLiteral("HTTP://127.0.0.1:") + port + QStringLiteral("/media/stage.jpg");
    const QString secure = QStringLiteral("https://127.0.0.1:") + port + QStringLiteral("/media/icon.png");
    ASSERT_TRUE(run(QStringList(refused) << upper << secure, 1000));

    // The upper-case http link is fetched; the https one is tried (this
    // service speaks no TLS, so it fails there, not at the rule).
    EXPECT_EQ(files(), QStringList{QStringLiteral("stage.jpg")});
    EXPECT_EQ(readAll(file("stage.jpg")), fetch("GET", link("stage.jpg")));
    EXPECT_TRUE(failures.contains(secure));
    EXPECT_NE(failures.value(secure), QStringLiteral("not an http or https address"));
    for (const QString &link : refused) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_EQ(failures.value(link), QStringLiteral("not an http or https address"));
    }
    EXPECT_FALSE(QFile::exists(file("user.ini")));
    EXPECT_FALSE(QFile::exists(file("passwd")));
}

// Names from the service reach the file system and the log only when they
// are safe there; every name the file system allows can be downloaded.
TEST_F(DownloadTest, FileNamesFromTheServiceAreCheckedAndAnyAllowedNameWorks)
{
    const QByteArray picture = fetch("GET", link("logo.png"));
    const QString longName = QString(250, QLatin1Char('n')) + QStringLiteral(".png"); // 254 bytes
    const QString chinese = QString(83, QChar(0x5f00)) + QStringLiteral(".png");       // 253 bytes
    service.addResource(longName, QStringLiteral("long"), 1, picture);
    service.addResource(chinese, QStringLiteral("chinese"), 1, picture);
    const QString tooLong = link("") + QString(252, QLatin1Char('x')) + QStringLiteral(".png");
    const QString newline = link("forged%0A12:00:00.000:%20%5BHX2%5D%20File%20saved:%20fake.png");
    const QString escape = link("red%1B%5B31m.png");
    const QList<qint64> sizes{picture.size(), picture.size(), 0, 0, 0};
    LogCapture log;
    ASSERT_TRUE(run({link("") + QString::fromUtf8(QUrl::toPercentEncoding(longName)),
                     link("") + QString::fromUtf8(QUrl::toPercentEncoding(chinese)), tooLong,
                     newline, escape},
                    30000, sizes));

    EXPECT_EQ(readAll(media() + QLatin1Char('/') + longName), picture);
    EXPECT_EQ(readAll(media() + QLatin1Char('/') + chinese), picture);
    EXPECT_EQ(QDir(media()).entryList(QDir::Files, QDir::Name).size(), 2);
    EXPECT_TRUE(failures.contains(tooLong));
    EXPECT_TRUE(failures.contains(newline));
    EXPECT_TRUE(failures.contains(escape));
    // Both kept files are measured on the next run: nothing is fetched again.
    fetch("POST", service.url(QStringLiteral("/_dev/reset")));
    ASSERT_TRUE(run({link("") + QString::fromUtf8(QUrl::toPercentEncoding(longName)),
                     link("") + QString::fromUtf8(QUrl::toPercentEncoding(chinese))}));
    EXPECT_TRUE(service.requests().isEmpty());

    for (const LogCapture::Line &line : log.lines()) {
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find('\x1b'), std::string::npos) << line.text;
        EXPECT_TRUE(QString::fromUtf8(line.text.c_str()).toUtf8() == QByteArray(line.text.c_str()))
            << "valid UTF-8: " << line.text;
    }
    EXPECT_FALSE(log.contains("File saved: fake.png"));
}

// A save that fails says why, and the link is reported as failed.
TEST_F(DownloadTest, SaveThatFailsNamesItsReason)
{
    // A media folder that cannot be made: a file stands in its way.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        DownloadWorker worker({link("stage.jpg")});
        QSignalSpy failed(&worker, &DownloadWorker::downloadFailed);
        QSignalSpy complete(&worker, &DownloadWorker::downloadComplete);
        LogCapture log;
        worker.downloadFiles(blocker.fileName() + QStringLiteral("/serverFiles"));
        ASSERT_TRUE(waitProcessing([&] { return !complete.isEmpty(); }, kMachineWait));
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(1).toString(), QString::fromLocal8Bit(strerror(ENOTDIR)));
        EXPECT_TRUE(log.contains(LOG_WARNING, std::string("Failed to save file: ") +
                                                  blocker.fileName().toStdString() +
                                                  "/serverFiles/stage.jpg: " + strerror(ENOTDIR)));
    }

    // The disk fills up in the middle of a file (a file size limit stands in
    // for it: the first write is cut short, the next refused).
    const qint64 size = fetch("GET", link("opening.mp4")).size();
    ASSERT_GT(size, 64 * 1024);
    struct rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    LogCapture log;
    const bool done = run({link("opening.mp4")}, 30000, {size});
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(done);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(failures.value(link("opening.mp4")), QString::fromLocal8Bit(strerror(EFBIG)));
    EXPECT_TRUE(log.contains(LOG_WARNING, "Failed to save file: " + file("opening.mp4").toStdString() +
                                              ": " + strerror(EFBIG)));
    EXPECT_FALSE(log.contains("Unknown error"));
}

TEST_F(DownloadTest, StalledDownloadTimesOutAndTheRunGoesOn)
{
    // The limit leaves a busy machine time to serve the healthy file.
    service.fault(QStringLiteral("/media/opening.mp4"), QStringLiteral("delay"), 0, {}, 20000);
    ASSERT_TRUE(run({link("opening.mp4"), link("stage.jpg")}, 2000));
    EXPECT_EQ(files(), QStringList{QStringLiteral("stage.jpg")});
}

TEST_F(DownloadTest, TricklingDownloadIsGivenUpAndTheRunGoesOn)
{
    // A byte every 100 ms never leaves the line silent, but is no download.
    service.fault(QStringLiteral("/media/stage.jpg"), QStringLiteral("trickle"), 0, {}, 100);
    LogCapture log;
    ASSERT_TRUE(run({link("stage.jpg"), link("logo.png")}, 2000));
    EXPECT_EQ(files(), QStringList{QStringLiteral("logo.png")});
    EXPECT_FALSE(QFile::exists(file("stage.jpg.part")));
    EXPECT_TRUE(log.contains(LOG_WARNING, "Download failed: " + link("stage.jpg").toStdString() +
                                              ": fewer than 1024 bytes in 2000 ms"));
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
    EXPECT_TRUE(
        waitProcessing([&] { return worker.isNull(); }, kMachineWait)); // gone with its thread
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
