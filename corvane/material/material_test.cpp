// The material panels on real widgets: tabs and background mode, and the
// server files with their download against the development service.

#include "filelistview.h"
#include "materialrow.h"
#include "materialtabs.h"
#include "serverfilespanel.h"

#include "service/servicecontroller.h"
#include "show/show.h"
#include "store/configstore.h"
#include "store/profile.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest/QTest>
#include <QVBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <util/config-file.h>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

// Three pages and five checkable buttons; the tabs turn a page and keep only that page's button
// checked.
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
    QTemporaryDir dir;
    ConfigStore store(dir.path(), dir.path());
    Show show(nullptr, &store, {});
    MaterialTabs tabs({pages, &server, &local, &web, &transparent, &material, &notice}, &show,
                      nullptr);
    form.show();

    // Web is the third tab, index 2, and only its button is left checked.
    web.click();
    EXPECT_EQ(tabs.currentTab(), 2);
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ((QList<bool>{server.isChecked(), local.isChecked(), web.isChecked()}),
              (QList<bool>{false, false, true}));
    local.click();
    EXPECT_EQ(tabs.currentTab(), 1);
    EXPECT_FALSE(web.isChecked());

    // The buttons set the show's mode and show it, whoever changes it.
    material.click();
    EXPECT_EQ(show.mode(), Show::Mode::Material);
    EXPECT_TRUE(material.isChecked());
    EXPECT_FALSE(transparent.isChecked());
    transparent.click();
    transparent.click(); // a second click leaves it chosen
    EXPECT_EQ(show.mode(), Show::Mode::Transparent);
    EXPECT_TRUE(transparent.isChecked());
    EXPECT_FALSE(material.isChecked());
    // Setting the mode on the show itself updates the two buttons as well.
    show.setMode(Show::Mode::Material);
    EXPECT_TRUE(material.isChecked());
    EXPECT_FALSE(transparent.isChecked());

    // showLocalLibraryState shows the notice widget with true and hides it with false.
    tabs.showLocalLibraryState(true);
    EXPECT_TRUE(notice.isVisible());
    tabs.showLocalLibraryState(false);
    EXPECT_FALSE(notice.isVisible());
}

// A list longer than a screenful: its first rows at once, the rest from
// the event loop; a list shown or a row added meanwhile leaves no row of
// the one it replaced and none twice.
TEST(FileListView, ALongListEndsWithEveryRowInOrderShownAndLaidOut)
{
    QScrollArea area;
    auto *rowsWidget = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rowsWidget);
    rowsLayout->addStretch();
    area.setWidgetResizable(true);
    area.setWidget(rowsWidget);
    FileListView list(rowsWidget, FileListView::fileRows(false));
    // Batches make the rows after the first rowsAtOnce from the event loop rather than all at
    // once.
    list.setMadeInBatches(true);
    area.resize(300, 400);
    area.show();
    QSignalSpy rebuilt(&list, &FileListView::rebuilt);

    auto records = [](const char *prefix, int n) {
        QList<Hx2FileItemInfo> list;
        for (int i = 0; i < n; ++i) {
            Hx2FileItemInfo record;
            record.name = QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(i);
            record.path = QStringLiteral("/m/%1%2.mp4").arg(QLatin1String(prefix)).arg(i);
            list << record;
        }
        return list;
    };
    auto listed = [&] {
        QStringList rows;
        for (MaterialRow *row : list.rows())
            rows << row->findChild<QPushButton *>(QStringLiteral("numButton"))->text() +
                        QLatin1Char(' ') +
                        row->findChild<QLabel *>(QStringLiteral("nameLabel"))->text();
        return rows;
    };
    auto expected = [&](const QList<Hx2FileItemInfo> &records) {
        QStringList rows;
        for (int i = 0; i < records.size(); ++i)
            rows << QStringLiteral("%1 %2").arg(i + 1).arg(records[i].name);
        return rows;
    };
    // 3 × rowsAtOnce + 7 rows need at least four batches.
    const int n = 3 * FileListView::rowsAtOnce + 7;

    // Not built before the event loop runs; the second show replaces this list before any batch
    // after the first.
    list.show(records("old", n));
    EXPECT_FALSE(list.isBuilt());
    const QList<Hx2FileItemInfo> shown = records("new", n);
    list.show(shown);
    // A single rebuilt signal: the replaced list never finishes building.
    ASSERT_TRUE(waitProcessing([&] { return rebuilt.count() > 0; }, kMachineWait));
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_TRUE(list.isBuilt());
    EXPECT_EQ(listed(), expected(shown));
    // Each row must be visible and sit below the one before, and the last row must end inside the
    // rows widget.
    int bottom = -1;
    for (MaterialRow *row : list.rows()) {
        ASSERT_TRUE(row->isVisible()) << row->info().name.toStdString();
        EXPECT_GT(row->y(), bottom) << row->info().name.toStdString();
        bottom = row->geometry().bottom();
    }
    EXPECT_LE(bottom, rowsWidget->height());
    // Exactly n rows exist under the widget, so none of the replaced list is left.
    EXPECT_EQ(rowsWidget->findChildren<MaterialRow *>().size(), n);

    // Appending while the old list is still being made finishes it first: rebuilt reaches 2 at
    // once, and the rows show the old list followed by added, numbered n + 1.
    list.show(records("old", n));
    Hx2FileItemInfo added;
    added.name = QStringLiteral("added");
    added.path = QStringLiteral("/m/added.mp4");
    list.append(added);
    EXPECT_EQ(rebuilt.count(), 2);
    QList<Hx2FileItemInfo> all = records("old", n);
    all << added;
    EXPECT_EQ(listed(), expected(all));
    // Once the event loop has run, every row is visible.
    QCoreApplication::processEvents();
    for (MaterialRow *row : list.rows())
        ASSERT_TRUE(row->isVisible()) << row->info().name.toStdString();
}

namespace {

class ServerFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The development service must be running; host points the config at it, and basic.ini,
        // opened with CONFIG_OPEN_ALWAYS, backs a profile whose media path is the folder where
        // downloads land.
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

    // Closes the config file opened in SetUp.
    void TearDown() override { config_close(basic); }

    QString media() const { return dir.filePath(QStringLiteral("media")); }

    // Each file's path is the service's /media/ URL for that name.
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
    // Every message the controller shows is recorded by title and answered yes.
    ServiceController controller{config, [this](const MessageRequest &m) {
                                     messages << m.title;
                                     return true;
                                 }};
    config_t *basic = nullptr;
    Profile profile;
    PanelContext context;
};

} // namespace

TEST_F(ServerFilesTest, CategoriesFillTheChooserQuietlyAndTheChosenOneStays)
{
    QComboBox categories;
    // Only the chooser is given; the list is null.
    ServerFilesPanel panel(ServerFilesPanel::Widgets{&categories, nullptr}, context);
    QSignalSpy changed(&categories, QOverload<int>::of(&QComboBox::currentIndexChanged));

    panel.showCategories({{1, QStringLiteral("风景")}, {2, QStringLiteral("节日")}});
    ASSERT_EQ(categories.count(), 2);
    EXPECT_EQ(categories.itemText(1), QStringLiteral("节日"));
    EXPECT_EQ(categories.itemData(1).toInt(), 2);
    EXPECT_TRUE(changed.isEmpty()); // filled with its signals blocked

    categories.setCurrentIndex(1);
    // Id 2 is still offered, so it stays chosen.
    panel.showCategories({{3, QStringLiteral("新")}, {2, QStringLiteral("节日")}});
    EXPECT_EQ(categories.currentData().toInt(), 2);
    panel.showCategories({{3, QStringLiteral("新")}}); // gone: the first is chosen
    EXPECT_EQ(categories.currentData().toInt(), 3);
}

TEST_F(ServerFilesTest, TheFirstListOfTheRunIsDownloadedIntoTheMediaFolder)
{
    QComboBox categories;
    ServerFilesPanel panel(ServerFilesPanel::Widgets{&categories, nullptr}, context);
    // true marks the first list of the run, which is downloaded into the media folder; downloads()
    // is not null while that runs and null after.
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
    // The saved bytes must equal those of a fresh GET of the same URL.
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
        // The full size is fetched before the fault is set, so the size the panel is given is the
        // real length of the file.
        item.size = fetch("GET", item.path).size(); // as the service lists it
        // Even positions get the short fault and odd ones cutchunked.
        service.fault(QStringLiteral("/media/") + QLatin1String(name),
                      QLatin1String(n++ % 2 ? "cutchunked" : "short"));
        files << item;
    }
    // logo.png is left intact, so it is the one file expected to be kept.
    files << file("logo.png");
    QComboBox categories;
    ServerFilesPanel panel(ServerFilesPanel::Widgets{&categories, nullptr}, context);
    panel.takeFiles(files, true);
    ASSERT_NE(panel.downloads(), nullptr);
    ASSERT_TRUE(waitProcessing([&] { return !panel.downloads(); }, 60s));
    EXPECT_EQ(QDir(media()).entryList(QDir::Files), QStringList{QStringLiteral("logo.png")});
}

namespace {

// The server library tab as the main window has it, against an account of
// the development service with category ids 65, 321 and 300 (and -1 for
// every file).
class ServerLibraryTest : public ServerFilesTest {
protected:
    // Logs the demo account in with a token, picks the wide catalogue, lays out the widgets, then
    // refreshes and waits for four categories, the three plus -1, and a non-empty file list.
    void SetUp() override
    {
        ServerFilesTest::SetUp();
        config.setCurrentAccount(QLatin1String(DevService::demoAccount));
        config.setActive(QLatin1String(DevService::demoAccount));
        config.setAccountValue(QStringLiteral("token"), service.login());
        service.useCatalogue(QStringLiteral("wide"));

        auto *layout = new QVBoxLayout(&form);
        for (QWidget *w : std::initializer_list<QWidget *>{&categories, &search, &searchButton,
                                                           &refreshButton, &area})
            layout->addWidget(w);
        area.setWidgetResizable(true);
        area.setWidget(rowsWidget);
        auto *rowsLayout = new QVBoxLayout(rowsWidget);
        rowsLayout->addStretch();
        list = new FileListView(rowsWidget, FileListView::fileRows(false), &form);
        panel = std::make_unique<ServerFilesPanel>(
            ServerFilesPanel::Widgets{&categories, list, &search, &searchButton, &refreshButton},
            context);
        form.show();
        QSignalSpy rebuilt(list, &FileListView::rebuilt);
        controller.refreshServerFiles();
        ASSERT_TRUE(waitProcessing(
            [&] { return categories.count() == 4 && !panel->files().isEmpty(); }, kMachineWait));
    }

    void choose(int id)
    {
        // An ASSERT inside a void helper returns only from the helper, so the test carries on
        // afterwards.
        const int index = categories.findData(id);
        ASSERT_GE(index, 0) << id;
        categories.setCurrentIndex(index);
    }

    // What the list shows: "position name" per row, top to bottom.
    QStringList listed() const
    {
        QStringList rows;
        for (MaterialRow *row : list->rows())
            rows << row->findChild<QPushButton *>(QStringLiteral("numButton"))->text() +
                        QLatin1Char(' ') +
                        row->findChild<QLabel *>(QStringLiteral("nameLabel"))->text();
        return rows;
    }

    // Turns UTF-8 row texts into a list to compare with listed().
    static QStringList texts(const std::vector<const char *> &rows)
    {
        QStringList list;
        for (const char *row : rows)
            list << QString::fromUtf8(row);
        return list;
    }

    void searchFor(const QString &text)
    {
        search.setText(text);
        QTest::keyClick(&search, Qt::Key_Return);
    }

    QWidget form;
    QComboBox categories;
    QLineEdit search;
    QPushButton searchButton;
    QPushButton refreshButton;
    QScrollArea area;
    QWidget *rowsWidget = new QWidget;
    FileListView *list = nullptr;
    std::unique_ptr<ServerFilesPanel> panel;
};

} // namespace

TEST_F(ServerLibraryTest, EachCategoryListsExactlyItsFilesByWholeId)
{
    // Choosing 65 a second time, last, checks that a category lists the same rows after the others
    // were shown.
    const struct {
        int id;
        std::vector<const char *> rows;
    } cases[] = {
        {-1,
         {"1 New Year Opening", "2 Renewal Wedding", "3 NEWS Scenery", "4 Stage (2)",
          "5 newlywed flowers", "6 Sunrise"}},
        {65, {"1 New Year Opening", "2 Stage (2)"}},
        {321, {"1 Renewal Wedding", "2 newlywed flowers"}}, // low 8 bits as 65's
        {300, {"1 NEWS Scenery", "2 Sunrise"}},
        {65, {"1 New Year Opening", "2 Stage (2)"}},
    };
    // The search field's placeholder is set by the panel.
    EXPECT_EQ(search.placeholderText(), QStringLiteral("搜索素材名称"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        choose(c.id);
        EXPECT_EQ(listed(), texts(c.rows));
    }
}

TEST_F(ServerLibraryTest, SearchListsNamesMatchingTheTextIgnoringCase)
{
    // Text that is no valid expression is looked for as it is.
    const struct {
        int id;
        const char *text;
        std::vector<const char *> rows;
    } cases[] = {
        {-1, "^new", {"1 New Year Opening", "2 NEWS Scenery", "3 newlywed flowers"}},
        {321, "^new", {"1 newlywed flowers"}},
        {-1, "S$", {"1 newlywed flowers"}},
        {-1, "SUN", {"1 Sunrise"}},
        {-1, "(2", {"1 Stage (2)"}},
        {-1, "[", {}},
        {-1, "nothing like it", {}},
        {300, "", {"1 NEWS Scenery", "2 Sunrise"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        choose(c.id);
        searchFor(QLatin1String(c.text));
        EXPECT_EQ(listed(), texts(c.rows));
    }
    // The button searches as well.
    choose(-1);
    search.setText(QStringLiteral("WEDDING"));
    searchButton.click();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("1 Renewal Wedding")});
}

TEST_F(ServerLibraryTest, RefreshListsAndDownloadsAFileAddedSince)
{
    // The first list is being downloaded (or is) while the service grows.
    choose(321);
    // Bytes that vary along the file, so that a wrong or cut copy would not compare equal.
    QByteArray bytes(300000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i / 3 + i % 7) % 256);
    // The file joins category 321 only after the first list was taken.
    service.addResource(QStringLiteral("fresh.jpg"), QStringLiteral("Fresh banner"), 321, bytes);

    refreshButton.click();
    // After refresh, 321 stays chosen and the new file is listed third.
    ASSERT_TRUE(waitProcessing([&] { return listed().size() == 3; }, kMachineWait));
    EXPECT_EQ(categories.currentData().toInt(), 321);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("1 Renewal Wedding"),
                                     QStringLiteral("2 newlywed flowers"),
                                     QStringLiteral("3 Fresh banner")}));
    const QString saved = media() + QStringLiteral("/fresh.jpg");
    // Waits until the saved file has its full size and no download is running.
    ASSERT_TRUE(waitProcessing(
        [&] { return QFileInfo(saved).size() == bytes.size() && !panel->downloads(); }, 60s));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // wedding.mp4, from the first list, is in the media folder as well.
    EXPECT_TRUE(QFile::exists(media() + QStringLiteral("/wedding.mp4")));
}
