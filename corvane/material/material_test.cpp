// The material panels on real widgets: tabs and background mode, and the
// server files with their download against the development service.

#include "materialtabs.h"
#include "serverfilespanel.h"

#include "service/servicecontroller.h"
#include "store/configstore.h"
#include "store/profile.h"

#include "testsupport/devservice.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <util/config-file.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(MaterialTabs, TabsSwitchPagesAndTheBackgroundModeIsOneOfTwo)
{
    QWidget form;
    auto *pages = new QStackedWidget(&form);
    for (int i = 0; i < 3; ++i)
        pages->addWidget(new QWidget);
    QPushButton server(&form), local(&form), web(&form), transparent(&form), material(&form);
    for (QPushButton *b : {&server, &local, &web, &transparent, &material})
        b->setCheckable(true);
    QWidget notice(&form);
    MaterialTabs tabs({pages, &server, &local, &web, &transparent, &material, &notice}, nullptr);
    form.show();

    web.click();
    EXPECT_EQ(tabs.currentTab(), 2);
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ((QList<bool>{server.isChecked(), local.isChecked(), web.isChecked()}),
              (QList<bool>{false, false, true}));
    local.click();
    EXPECT_EQ(tabs.currentTab(), 1);
    EXPECT_FALSE(web.isChecked());

    material.click();
    EXPECT_TRUE(material.isChecked());
    EXPECT_FALSE(transparent.isChecked());
    transparent.click();
    transparent.click(); // a second click leaves it chosen
    EXPECT_TRUE(transparent.isChecked());
    EXPECT_FALSE(material.isChecked());

    tabs.showLocalLibraryState(true);
    EXPECT_TRUE(notice.isVisible());
    tabs.showLocalLibraryState(false);
    EXPECT_FALSE(notice.isVisible());
}

namespace {

class ServerFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.started());
        config.setValue(QStringLiteral("host"), service.url());
        const QByteArray path = dir.filePath(QStringLiteral("basic.ini")).toUtf8();
        ASSERT_EQ(config_open(&basic, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
        profile = Profile(basic);
        profile.setMediaPath(media());
        context.service = &controller;
        context.store = &config;
        context.profile = &profile;
    }

    void TearDown() override { config_close(basic); }

    QString media() const { return dir.filePath(QStringLiteral("media")); }

    Hx2FileItemInfo file(const char *name)
    {
        Hx2FileItemInfo info;
        info.name = QLatin1String(name);
        info.path = service.url(QStringLiteral("/media/") + QLatin1String(name));
        return info;
    }

    TempHome home;
    DevService service;
    QTemporaryDir dir;
    ConfigStore config{dir.filePath(QStringLiteral("lumora")), dir.path()};
    QStringList messages;
    ServiceController controller{config, [this](const MessageRequest &m) {
                                     messages << m.title;
                                     return true;
                                 }};
    config_t *basic = nullptr;
    Profile profile;
    PanelContext context;
};

} // namespace

TEST_F(ServerFilesTest, CategoriesFillTheChooserAndFilesShowTheChosenOneAgain)
{
    QComboBox categories;
    ServerFilesPanel panel(&categories, nullptr, context);
    QSignalSpy shown(&categories, QOverload<int>::of(&QComboBox::currentIndexChanged));

    panel.showCategories({{1, QStringLiteral("风景")}, {2, QStringLiteral("节日")}});
    ASSERT_EQ(categories.count(), 2);
    EXPECT_EQ(categories.itemText(1), QStringLiteral("节日"));
    EXPECT_EQ(categories.itemData(1).toInt(), 2);
    shown.clear(); // filling it chose the first

    panel.takeFiles({file("scenery.mp4")}, false);
    EXPECT_EQ(panel.files().size(), 1);
    EXPECT_EQ(shown.count(), 1); // the chosen category's list is shown again
    EXPECT_EQ(panel.downloads(), nullptr); // only the first list downloads
    // New categories after files: the list is shown again too.
    panel.showCategories({{3, QStringLiteral("新")}});
    EXPECT_EQ(shown.count(), 3); // cleared, filled, shown
}

TEST_F(ServerFilesTest, TheFirstListOfTheRunIsDownloadedIntoTheMediaFolder)
{
    QComboBox categories;
    ServerFilesPanel panel(&categories, nullptr, context);
    panel.takeFiles({file("scenery.mp4"), file("banner1.jpg")}, true);
    ASSERT_NE(panel.downloads(), nullptr);
    EXPECT_TRUE(waitProcessing(
        [&] {
            return QFile::exists(media() + QStringLiteral("/scenery.mp4")) &&
                   QFile::exists(media() + QStringLiteral("/banner1.jpg")) && !panel.downloads();
        },
        60s));
    QFile video(media() + QStringLiteral("/scenery.mp4"));
    ASSERT_TRUE(video.open(QIODevice::ReadOnly));
    EXPECT_EQ(video.readAll(), fetch("GET", file("scenery.mp4").path));
}

TEST_F(ServerFilesTest, FilesCutShortAreNotKept)
{
    // Downloads that break off after 1000 bytes, with their length announced
    // or chunked (measured by the size the service lists). Whether the
    // network layer notices differs from one time to the next: many files.
    const char *const broken[] = {"opening.mp4", "wedding.mp4", "scenery.mp4", "stage.jpg",
                                  "flowers.jpg", "sunrise.png", "banner1.jpg", "banner2.jpg"};
    QList<Hx2FileItemInfo> files;
    int n = 0;
    for (const char *name : broken) {
        Hx2FileItemInfo item = file(name);
        item.size = fetch("GET", item.path).size(); // as the service lists it
        service.fault(QStringLiteral("/media/") + QLatin1String(name),
                      QLatin1String(n++ % 2 ? "cutchunked" : "short"));
        files << item;
    }
    files << file("logo.png");
    QComboBox categories;
    ServerFilesPanel panel(&categories, nullptr, context);
    panel.takeFiles(files, true);
    ASSERT_NE(panel.downloads(), nullptr);
    ASSERT_TRUE(waitProcessing([&] { return !panel.downloads(); }, 60s));
    EXPECT_EQ(QDir(media()).entryList(QDir::Files), QStringList{QStringLiteral("logo.png")});
}
