// Server rows: what kind of material a row is and where its file is kept,
// told by the address; a file listed by the development service under a
// signed address (one with a query) is downloaded, listed as a video row and
// plays on a real libobs. The clip is made by ffmpeg.

#include "filelistview.h"
#include "hx2fileitemwidget.h"
#include "materialtestform.h"
#include "serverfilespanel.h"

#include "engine/programscene.h"
#include "service/cachefilename.h"
#include "service/servicecontroller.h"
#include "store/configstore.h"
#include "store/profile.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <util/config-file.h>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

// What a server row of an address is and where its file is kept both come
// from the file name the address's path ends with, decoded: a query or a
// fragment neither changes the kind nor reaches the name. An address whose
// name is missing, would leave the media folder or is no file name at all
// is kept under no name (its row, of the kind the name tells, can never be
// had).
TEST(ServerFileRow, KindAndKeptNameComeFromTheDecodedFileNameOfTheAddress)
{
    const struct {
        const char *address;
        MaterialType type;
        const char *keptAs;
    } cases[] = {
        {"http://127.0.0.1:8080/media/a.mp4", MaterialType::Video, "a.mp4"},
        {"http://127.0.0.1:8080/media/a.mp4?sig=x", MaterialType::Video, "a.mp4"},
        {"https://h/media/clip.WEBM?exp=1&sig=a.b/c.png", MaterialType::Video, "clip.WEBM"},
        {"http://h/media/photo.jpg#top", MaterialType::Picture, "photo.jpg"},
        {"http://h/media/logo.png?.mp4", MaterialType::Picture, "logo.png"},
        {"http://h/media/%E5%BC%80%E5%9C%BA.mp4?v=2", MaterialType::Video, "开场.mp4"},
        {"http://h/media/a%20b.flv", MaterialType::Video, "a b.flv"},
        {"http://h/media/page.html?f=a.mp4", MaterialType::Unknown, "page.html"},
        {"http://h/media/?f=a.mp4", MaterialType::Unknown, ""},
        {"http://h?f=a.mp4", MaterialType::Unknown, ""},
        {"http://h/media/..?f=a.mp4", MaterialType::Unknown, ""},
        {"http://h/media/..%2F..%2Fuser.mp4", MaterialType::Video, ""},
        {"http://h/media/x%2Fy.mp4?sig=1", MaterialType::Video, ""},
        {"http://h/media/a%5Cb.png", MaterialType::Picture, ""},
        {"http://h/media/a%00.mp4", MaterialType::Video, ""},
        {"http://h/media/a%0A.mp4?x", MaterialType::Video, ""},
    };
    TempHome home;
    QWidget list;
    const FileListView::RowFactory serverRow = FileListView::fileRows(false);
    auto check = [&](const QString &address, MaterialType type, const QString &keptAs) {
        SCOPED_TRACE(address.toStdString());
        Hx2FileItemInfo record;
        record.path = address;
        std::unique_ptr<MaterialRow> row(serverRow(record, &list));
        EXPECT_EQ(row->materialType(), type);
        EXPECT_EQ(cacheFileName(address), keptAs);
    };
    for (const auto &c : cases)
        check(QString::fromUtf8(c.address), c.type, QString::fromUtf8(c.keptAs));
    // Longer than a file name can be.
    check(QStringLiteral("http://h/media/") + QString(252, QLatin1Char('n')) +
              QStringLiteral(".png?sig=1"),
          MaterialType::Picture, QString());
}

TEST(ServerRowPlay, FileWhoseAddressCarriesAQueryIsAVideoRowThatPlays)
{
    TempHome home;
    QTemporaryDir dir;
    DevService service;
    ASSERT_TRUE(service.started());
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("media-sources"));
    ProgramScene program;
    program.create({});
    FrameReader frames;

    const QString clip = dir.filePath(QStringLiteral("red.mp4"));
    makeColourClip(clip.toStdString(), "red", 3);
    QFile clipFile(clip);
    ASSERT_TRUE(clipFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = clipFile.readAll();
    service.addResource(QStringLiteral("red.mp4"), QStringLiteral("Red"), 65, bytes);
    const QJsonArray listed{QJsonObject{
        {QStringLiteral("id"), 1},
        {QStringLiteral("cat_id"), 65},
        {QStringLiteral("type"), 1},
        {QStringLiteral("file_info"), QJsonObject{{QStringLiteral("time"), QStringLiteral("3.0")}}},
        {QStringLiteral("link"), QStringLiteral("{base}/media/red.mp4?sig=a1.png&exp=99")},
        {QStringLiteral("file_name"), QStringLiteral("Red")},
        {QStringLiteral("size"), bytes.size()},
        {QStringLiteral("file_extension"), QStringLiteral("mp4")}}};
    service.answer(QStringLiteral("/screen/resource/list"),
                   QString::fromUtf8(QJsonDocument(listed).toJson(QJsonDocument::Compact)));
    service.useCatalogue(QStringLiteral("wide")); // its first category, -1, lists every file

    ConfigStore config{dir.filePath(QStringLiteral("lumora")), dir.path()};
    config.setValue(QStringLiteral("host"), service.url());
    config.setCurrentAccount(QLatin1String(DevService::demoAccount));
    config.setActive(QLatin1String(DevService::demoAccount));
    config.setAccountValue(QStringLiteral("token"), service.login());
    config_t *basic = nullptr;
    const QByteArray basicPath = dir.filePath(QStringLiteral("basic.ini")).toUtf8();
    ASSERT_EQ(config_open(&basic, basicPath.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
    Profile profile(basic);
    const QString media = dir.filePath(QStringLiteral("media"));
    profile.setMediaPath(media);
    ServiceController controller{config, [](const MessageRequest &) { return true; }};

    {
        MaterialForm ui{&program, &config};
        PanelContext context;
        context.service = &controller;
        context.store = &config;
        context.profile = &profile;
        QComboBox categories(&ui.form);
        ServerFilesPanel panel({&categories, ui.serverList}, context);
        QObject::connect(&panel, &ServerFilesPanel::mediaPathSettled, ui.setter,
                         &BackgroundSetter::setMediaPath);
        QObject::connect(&panel, &ServerFilesPanel::downloadsFinished, ui.playback,
                         &MaterialPlayback::downloadsFinished);
        controller.refreshServerFiles();
        ASSERT_TRUE(
            waitProcessing([&] { return ui.serverList->rows().size() == 1; }, kMachineWait));
        auto *row = qobject_cast<Hx2FileItemWidget *>(ui.serverList->rows().at(0));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->materialType(), MaterialType::Video);
        ASSERT_TRUE(waitProcessing(
            [&] {
                return !panel.downloads() &&
                       QFileInfo(media + QStringLiteral("/red.mp4")).size() == bytes.size();
            },
            kMachineWait));

        // The operator double-clicks the row.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
        ASSERT_TRUE(waitProcessing([&] { return row->isPlaying(); }, kMachineWait));
        EXPECT_FALSE(row->hasDownloadFailed());
        EXPECT_TRUE(waitProcessing(
            [&] { return frames.waitFrames(1, 1s) && isRed(frames.centre()); }, kMachineWait));
    }
    config_close(basic);
}
