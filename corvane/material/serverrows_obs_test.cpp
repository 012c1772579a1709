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
#include <QDir>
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

namespace {

// Server files listed by the development service, downloaded into a media
// folder by the server files' panel, and played as the main window plays
// them (the panel's and the playback's signals wired alike).
class ServerRowPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.started());
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("media-sources"));
        program.create({});
        config.setValue(QStringLiteral("host"), service.url());
        config.setCurrentAccount(QLatin1String(DevService::demoAccount));
        config.setActive(QLatin1String(DevService::demoAccount));
        config.setAccountValue(QStringLiteral("token"), service.login());
        const QByteArray basicPath = dir.filePath(QStringLiteral("basic.ini")).toUtf8();
        ASSERT_EQ(config_open(&basic, basicPath.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
        profile = Profile(basic);
        profile.setMediaPath(media);
    }
    void TearDown() override
    {
        panel.reset();
        ui.reset();
        config_close(basic);
    }

    // A clip the service lists under address (its path below {base}).
    QByteArray addClip(const char *colour, const QString &address, QJsonArray &listed)
    {
        const QString clip = dir.filePath(QLatin1String(colour) + QStringLiteral(".mp4"));
        makeColourClip(clip.toStdString(), colour, 2);
        QFile file(clip);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        service.addResource(QLatin1String(colour) + QStringLiteral(".mp4"),
                            QLatin1String(colour), 65, bytes);
        listed.append(QJsonObject{
            {QStringLiteral("id"), listed.size() + 1},
            {QStringLiteral("cat_id"), 65},
            {QStringLiteral("type"), 1},
            {QStringLiteral("file_info"), QJsonObject{{QStringLiteral("time"), QStringLiteral("2.0")}}},
            {QStringLiteral("link"), QStringLiteral("{base}") + address},
            {QStringLiteral("file_name"), QLatin1String(colour)},
            {QStringLiteral("size"), bytes.size()},
            {QStringLiteral("file_extension"), QStringLiteral("mp4")}});
        return bytes;
    }
    // The form and the panel, with the files listed.
    void showList(const QJsonArray &listed, int rows)
    {
        service.answer(QStringLiteral("/screen/resource/list"),
                       QString::fromUtf8(QJsonDocument(listed).toJson(QJsonDocument::Compact)));
        service.useCatalogue(QStringLiteral("wide")); // its first category lists every file
        ui = std::make_unique<MaterialForm>(&program, &config);
        PanelContext context;
        context.service = &controller;
        context.store = &config;
        context.profile = &profile;
        auto *categories = new QComboBox(&ui->form);
        panel = std::make_unique<ServerFilesPanel>(
            ServerFilesPanel::Widgets{categories, ui->serverList}, context);
        QObject::connect(panel.get(), &ServerFilesPanel::mediaPathSettled, ui->setter,
                         &BackgroundSetter::setMediaPath);
        QObject::connect(panel.get(), &ServerFilesPanel::downloadsFinished, ui->playback,
                         &MaterialPlayback::downloadsFinished);
        QObject::connect(panel.get(), &ServerFilesPanel::downloadFailed, ui->playback,
                         &MaterialPlayback::downloadFailed);
        QObject::connect(ui->playback, &MaterialPlayback::downloadWanted, panel.get(),
                         &ServerFilesPanel::fetchMissing);
        controller.refreshServerFiles();
        ASSERT_TRUE(waitProcessing([&] { return ui->serverList->rows().size() == rows; },
                                   kMachineWait));
    }
    Hx2FileItemWidget *row(int i) const
    {
        return qobject_cast<Hx2FileItemWidget *>(ui->serverList->rows().value(i));
    }
    bool shows(const std::function<bool(Bgra)> &looks)
    {
        return waitProcessing([&] { return frames.waitFrames(1, 1s) && looks(frames.centre()); },
                              kMachineWait);
    }

    TempHome home;
    QTemporaryDir dir;
    DevService service;
    ObsTestEngine engine;
    ProgramScene program;
    FrameReader frames;
    ConfigStore config{dir.filePath(QStringLiteral("lumora")), dir.path()};
    config_t *basic = nullptr;
    Profile profile;
    const QString media = dir.filePath(QStringLiteral("media"));
    ServiceController controller{config, [](const MessageRequest &) { return true; }};
    std::unique_ptr<MaterialForm> ui;
    std::unique_ptr<ServerFilesPanel> panel;
};

} // namespace

TEST_F(ServerRowPlay, FileWhoseAddressCarriesAQueryIsAVideoRowThatPlays)
{
    QJsonArray listed;
    const QByteArray bytes =
        addClip("red", QStringLiteral("/media/red.mp4?sig=a1.png&exp=99"), listed);
    showList(listed, 1);
    Hx2FileItemWidget *clip = row(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->materialType(), MaterialType::Video);
    ASSERT_TRUE(waitProcessing(
        [&] {
            return !panel->downloads() &&
                   QFileInfo(media + QStringLiteral("/red.mp4")).size() == bytes.size();
        },
        kMachineWait));

    // The operator double-clicks the row.
    QTest::mouseClick(clip, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseClick(clip, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitProcessing([&] { return clip->isPlaying(); }, kMachineWait));
    EXPECT_FALSE(clip->hasDownloadFailed());
    EXPECT_TRUE(shows(isRed));
}

// List play over server files goes on whatever happens to their files: a
// file whose download fails is passed over (its row says so), and files
// gone with their media folder while the list plays are fetched again and
// played; the walls never stay empty.
TEST_F(ServerRowPlay, ListPlayGoesOnPastFailedDownloadsAndADeletedMediaFolder)
{
    QJsonArray listed;
    addClip("red", QStringLiteral("/media/red.mp4"), listed);
    addClip("green", QStringLiteral("/media/green.mp4"), listed);
    addClip("blue", QStringLiteral("/media/blue.mp4"), listed);
    service.fault(QStringLiteral("/media/green.mp4"), QStringLiteral("500"));
    showList(listed, 3);
    ASSERT_TRUE(waitProcessing([&] { return !panel->downloads(); }, kMachineWait));
    ui->playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui->playback->play(MaterialPlayback::ServerTab, row(0));
    ASSERT_TRUE(shows(isRed));

    // Green cannot be had: blue follows red.
    ASSERT_TRUE(waitProcessing([&] { return row(2)->isPlaying(); }, kMachineWait));
    EXPECT_TRUE(row(1)->hasDownloadFailed());
    EXPECT_TRUE(shows(isBlue));

    // The media folder goes while blue plays: red is fetched again.
    ASSERT_TRUE(QDir(media).removeRecursively());
    ASSERT_TRUE(waitProcessing([&] { return row(0)->isPlaying(); }, kMachineWait));
    EXPECT_TRUE(QFileInfo::exists(media + QStringLiteral("/red.mp4")));
    EXPECT_TRUE(shows(isRed));
    // And round again, past green, to blue (fetched again too).
    ASSERT_TRUE(waitProcessing([&] { return row(2)->isPlaying(); }, kMachineWait));
    EXPECT_TRUE(shows(isBlue));
}
