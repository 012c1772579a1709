// The web-page tab on a real libobs with the browser module: adding and
// deleting the operator's pages (what the material file holds afterwards),
// playing a page as the background, and the page that comes back at start-up.

#include "hx2webdialog.h"
#include "hx2webfileitemwidget.h"
#include "materialtestform.h"

#include "engine/programscene.h"
#include "store/configstore.h"

#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"
#include "testsupport/testhttpserver.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <obs-browser/obsbrowsercontract.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace std::chrono_literals;

namespace {

// Only id, name and path are set; every other field keeps its default.
Hx2FileItemInfo page(const QString &id, const QString &name, const QString &address)
{
    Hx2FileItemInfo info;
    info.id = id;
    info.name = name;
    info.path = address;
    return info;
}

// Looks up a descendant by object name; findChild gives null when none matches, and callers use
// the result at once.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Sent synchronously, as if the pointer entered the row; the tests then check which buttons a
// hovered row shows.
void hover(QWidget *row)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(row, &enter);
}

// A real libobs with the browser module, a local HTTP server serving a blue and a green page, and
// a MaterialForm over a program scene and a store. Members are built in declaration order: dir
// comes before materialFile and store, which take its path, and ui after program and store.
class WebPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("obs-browser"));
        // Each page fills the frame with one colour, so the centre pixel tells which page plays.
        server.route("/blue", {200, "text/html", "<body style='background:#0000ff'></body>"});
        server.route("/green", {200, "text/html", "<body style='background:#00ff00'></body>"});
        program.create({});
        // The file is not there yet in the fresh folder, and loading must still succeed.
        ASSERT_TRUE(store.loadMaterials(materialFile));
    }

    QString url(const char *path) const { return QString::fromStdString(server.url(path)); }

    // Builds the tab with the material file as it is now.
    WebPagesPanel *panel()
    {
        // No service is set, so presets appear only when a test calls showPresets.
        PanelContext context;
        context.program = &program;
        context.store = &store;
        // Records each question as title|text and replies with answer, so a test decides whether a
        // deletion is confirmed.
        context.presenter = [this](const MessageRequest &request) {
            asked << request.title + QLatin1Char('|') + request.text;
            return answer;
        };
        return ui.addWebPages(context);
    }

    // The "web" list of the material file as written on disk.
    QJsonArray savedPages() const
    {
        // Read from disk rather than from store.materials(), so it shows what was actually
        // written; an unreadable file gives an empty array.
        QFile file(materialFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("resource"))
            .toObject()
            .value(QStringLiteral("web"))
            .toArray();
    }

    QStringList names(FileListView *list) const
    {
        // Each row as its number and name, e.g. "1 大屏".
        QStringList shown;
        for (MaterialRow *row : list->rows())
            shown << child<QPushButton>(row, "numButton")->text() + QLatin1Char(' ') +
                         child<QLabel>(row, "nameLabel")->text();
        return shown;
    }

    bool shows(const std::function<bool(Bgra)> &looks)
    {
        // Each try waits up to a second for a frame and tests its centre pixel; tries repeat until
        // kMachineWait runs out.
        return waitProcessing([&] { return frames.waitFrames(1, 1s) && looks(frames.centre()); },
                              kMachineWait);
    }

    TempHome home;
    QTemporaryDir dir;
    QString materialFile = dir.filePath(QStringLiteral("hx2app.json"));
    ConfigStore store{dir.filePath(QStringLiteral("lumora")), dir.path()};
    TestHttpServer server;
    ObsTestEngine engine;
    ProgramScene program;
    FrameReader frames;
    MaterialForm ui{&program, &store};
    QStringList asked;
    bool answer = true;
};

} // namespace

TEST_F(WebPagesTest, AddedPageIsWrittenIntoTheMaterialFileAndListedLast)
{
    // Put into the store's memory only, not saved, before the tab is built; it is listed first.
    store.materials().web << page(QStringLiteral("web-1"), QStringLiteral("大屏"),
                                  QStringLiteral("big.example.com"));
    WebPagesPanel *tab = panel();
    EXPECT_EQ(ui.addWeb.text(), QStringLiteral("添加直播网站"));

    // The add button opens the dialog modally; the operator fills it in.
    QStringList toasts;
    // exec in the add button's handler runs its own event loop, and this zero-delay timer fires
    // inside it while the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<Hx2WebDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("添加网址"));
        auto *name = child<QLineEdit>(dialog, "nameLineEdit");
        auto *address = child<QLineEdit>(dialog, "urlLineEdit");
        auto *save = child<QPushButton>(dialog, "enterButton");
        EXPECT_EQ(save->text(), QStringLiteral("保 存"));
        // Gathers each toast text once, in the order first seen, so a toast still showing at the
        // next click is not counted twice.
        auto toastsShown = [dialog, &toasts] {
            for (QLabel *label : dialog->findChildren<QLabel *>(QStringLiteral("toastLabel")))
                if (!toasts.contains(label->text()))
                    toasts << label->text();
        };
        // This address has a space, so the first click fails twice over; only the name error
        // should show for it.
        address->setText(QStringLiteral("live.example.com/room 1"));
        save->click(); // no name yet
        toastsShown();
        name->setText(QStringLiteral("赛事直播"));
        save->click(); // a space in the address
        toastsShown();
        EXPECT_TRUE(dialog->isVisible()) << "a refused page keeps the dialog open";
        address->setText(QStringLiteral("live.example.com/room1"));
        // A valid page closes the dialog, which lets exec and the click below return.
        save->click();
    });
    ui.addWeb.click();

    EXPECT_EQ(toasts,
              (QStringList{QStringLiteral("请输入网页名称!"), QStringLiteral("请输入正确的网页地址!")}));
    EXPECT_EQ(names(tab->customList()),
              (QStringList{QStringLiteral("1 大屏"), QStringLiteral("2 赛事直播")}));
    // The file on disk also holds the preloaded page, which was only in memory before, and the
    // added page comes second.
    const QJsonArray saved = savedPages();
    ASSERT_EQ(saved.size(), 2);
    const QJsonObject added = saved.at(1).toObject();
    EXPECT_EQ(added.value(QStringLiteral("name")).toString(), QStringLiteral("赛事直播"));
    EXPECT_EQ(added.value(QStringLiteral("path")).toString(),
              QStringLiteral("live.example.com/room1"));
    EXPECT_TRUE(added.value(QStringLiteral("id")).toString().startsWith(QStringLiteral("web")));
    EXPECT_EQ(tab->customList()->rows().at(1)->info().id,
              added.value(QStringLiteral("id")).toString());
}

TEST_F(WebPagesTest, DeletingThePlayingPageStopsTheBackgroundAndDropsItFromTheFile)
{
    store.materials().web << page(QStringLiteral("web-1"), QStringLiteral("蓝"), url("/blue"))
                          << page(QStringLiteral("web-2"), QStringLiteral("绿"), url("/green"));
    // Saved first, so the file holds both pages before anything is deleted.
    store.saveMaterials();
    WebPagesPanel *tab = panel();
    MaterialRow *blue = tab->customList()->rows().at(0);
    child<QPushButton>(blue, "actButton")->click();
    ASSERT_TRUE(shows(isBlue));

    // The playing row hides its remove button; the removal may come all the
    // same (from a row of the list that was hovered as it started).
    answer = false;
    // Emitted directly, as the row's remove button would; the tab's connection turns it into
    // removePage.
    emit blue->removeAction(blue->info().id);
    EXPECT_EQ(asked, QStringList{QStringLiteral("删除网页|确认删除网页？")});
    EXPECT_EQ(savedPages().size(), 2) << "a refused box deletes nothing";
    EXPECT_TRUE(program.findItem(ProgramScene::backgroundName));

    answer = true;
    emit blue->removeAction(blue->info().id);
    // Confirmed: the playing row is stopped before removal, so the background item leaves the
    // scene.
    EXPECT_FALSE(program.findItem(ProgramScene::backgroundName));
    EXPECT_FALSE(ui.setter->hasBackground());
    EXPECT_EQ(names(tab->customList()), QStringList{QStringLiteral("1 绿")});
    const QJsonArray saved = savedPages();
    // Only web-2 is left in the written file.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).toObject().value(QStringLiteral("id")).toString(),
              QStringLiteral("web-2"));
    EXPECT_TRUE(shows(isBlack));
}

TEST_F(WebPagesTest, PresetPagesFollowTheServiceOrderAndCannotBeRemoved)
{
    store.materials().web << page(QStringLiteral("web-1"), QStringLiteral("自建"),
                                  QStringLiteral("own.example.com"));
    WebPagesPanel *tab = panel();
    // Called directly in place of the service; the rows keep the given order.
    tab->showPresets({page(QStringLiteral("p1"), QStringLiteral("时钟"), url("/green")),
                      page(QStringLiteral("p2"), QStringLiteral("欢迎屏"), url("/blue"))});
    EXPECT_EQ(names(tab->presetList()),
              (QStringList{QStringLiteral("1 时钟"), QStringLiteral("2 欢迎屏")}));

    // Preset rows are built not removable: hovered, they show the play button but no remove
    // button.
    for (MaterialRow *row : tab->presetList()->rows()) {
        hover(row);
        EXPECT_TRUE(child<QPushButton>(row, "actButton")->isVisibleTo(row));
        EXPECT_FALSE(child<QPushButton>(row, "removeButton")->isVisibleTo(row));
    }
    // An own page, built removable, shows its remove button when hovered.
    MaterialRow *own = tab->customList()->rows().at(0);
    hover(own);
    EXPECT_TRUE(child<QPushButton>(own, "removeButton")->isVisibleTo(own));

    // The section headers fold their lists, and their icons say so.
    const qint64 open = ui.webFold.icon().cacheKey();
    // The click toggles the checked state, which hides the preset section and swaps its icon; the
    // other section is untouched.
    ui.webFold.click();
    EXPECT_FALSE(ui.webPages.isVisible());
    EXPECT_TRUE(ui.customPages.isVisible());
    EXPECT_NE(ui.webFold.icon().cacheKey(), open);
    EXPECT_EQ(ui.customFold.icon().cacheKey() == open, false) << "each button has its own icon";
    // A second click checks it again and the section returns.
    ui.webFold.click();
    EXPECT_TRUE(ui.webPages.isVisible());
    EXPECT_EQ(ui.webFold.text(), QStringLiteral("预设直播网站"));
    EXPECT_EQ(ui.customFold.text(), QStringLiteral("自定义直播网站"));
}

TEST_F(WebPagesTest, PlayingAPageMakesItTheBrowserBackground)
{
    WebPagesPanel *tab = panel();
    // Counts the requests for the page browser made by the playing row's open button.
    QSignalSpy browser(tab, &WebPagesPanel::pageBrowserRequested);
    tab->showPresets({page(QStringLiteral("p1"), QStringLiteral("蓝"), url("/blue"))});
    MaterialRow *row = tab->presetList()->rows().at(0);
    // The open button stays hidden while the row does not play.
    EXPECT_FALSE(child<QPushButton>(row, "openButton")->isVisibleTo(row));

    child<QPushButton>(row, "actButton")->click();
    ASSERT_TRUE(shows(isBlue));
    // The background is a browser source, not a media source.
    EXPECT_STREQ(obs_source_get_unversioned_id(ui.setter->source()), obsbrowser::sourceId);
    EXPECT_TRUE(row->isPlaying());
    EXPECT_TRUE(ui.material.isChecked());
    EXPECT_EQ(child<QPushButton>(row, "actButton")->property("act").toString(),
              QStringLiteral("pause"));
    auto *open = child<QPushButton>(row, "openButton");
    ASSERT_TRUE(open->isVisibleTo(row));
    open->click();
    EXPECT_EQ(browser.count(), 1);

    // A second click on the act button stops the page and removes the background.
    child<QPushButton>(row, "actButton")->click();
    EXPECT_FALSE(ui.setter->hasBackground());
    EXPECT_FALSE(row->isPlaying());
}

TEST_F(WebPagesTest, DoubleClickMakesExactlyOnePageSource)
{
    // Counts every libobs source of the browser kind; the callback adds one per match and returns
    // true to walk on.
    auto browserSources = [] {
        int count = 0;
        obs_enum_sources(
            [](void *param, obs_source_t *source) {
                *static_cast<int *>(param) +=
                    std::strcmp(obs_source_get_unversioned_id(source), obsbrowser::sourceId) == 0;
                return true;
            },
            &count);
        return count;
    };
    // Taken before the tab exists, so sources already present are not counted as the click's.
    const int accountPages = browserSources();
    LogCapture log;
    WebPagesPanel *tab = panel();
    tab->showPresets({page(QStringLiteral("p1"), QStringLiteral("蓝"), url("/blue"))});
    MaterialRow *row = tab->presetList()->rows().at(0);
    QSignalSpy doubled(row, &MaterialRow::doubleClicked);
    const QPoint spot(row->width() / 2, row->height() / 2);
    // Two clicks at the same spot make one double click.
    QTest::mouseClick(row, Qt::LeftButton, {}, spot);
    QTest::mouseClick(row, Qt::LeftButton, {}, spot);
    EXPECT_EQ(doubled.count(), 1);
    ASSERT_TRUE(shows(isBlue));

    // The log line that names the page added as background; it must appear exactly once.
    const std::string line = "addBG:fileName: " + server.url("/blue");
    int added = 0;
    for (const LogCapture::Line &l : log.lines())
        added += l.text == line;
    EXPECT_EQ(added, 1);
    processFor(2500ms); // past the switch delay of a page (a timer on this thread)
    // After the switch delay there is exactly one browser source more than at the start.
    EXPECT_EQ(browserSources() - accountPages, 1);
}

// "bgTab" 2 brings back a page of either list; the presets come late.
TEST_F(WebPagesTest, StartUpBringsBackTheLastPage)
{
    // For each case, the saved page and the row that should play in each list once the presets
    // arrive.
    const struct {
        const char *what;
        const char *path;
        int presetPlaying, customPlaying; // the row that plays at the end, -1 none
    } cases[] = {
        {"preset", "/green", 1, -1},
        {"custom", "/blue", -1, 0},
    };
    store.materials().web << page(QStringLiteral("web-1"), QStringLiteral("蓝"), url("/blue"));
    // Each case builds a fresh form and tab on the same scene and store.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // What the last run left, read as the show begins.
        store.setValue(QStringLiteral("bgType"), QStringLiteral("1"));
        store.setValue(QStringLiteral("bgTab"), QStringLiteral("2"));
        store.setValue(QStringLiteral("bgPath"), url(c.path));
        MaterialForm form(&program, &store);
        PanelContext context;
        context.program = &program;
        context.store = &store;
        // No service, so the presets stay empty until they are passed in below.
        WebPagesPanel *tab = form.addWebPages(context);

        form.playback->restore();
        processFor(3500ms); // past the 3 s retry with the first row (on this thread)
        // The presets arrive only now; in the preset case row 1 ("/green") matches the saved
        // address, while "/blue2" never matches "/blue", so in the custom case only the own row
        // plays.
        tab->showPresets({page(QStringLiteral("p1"), QStringLiteral("时钟"), url("/blue2")),
                          page(QStringLiteral("p2"), QStringLiteral("欢迎屏"), url("/green"))});
        EXPECT_EQ(form.pages->currentIndex(), 2);
        const QList<MaterialRow *> presets = tab->presetList()->rows();
        const QList<MaterialRow *> custom = tab->customList()->rows();
        for (int i = 0; i < presets.size(); ++i)
            EXPECT_EQ(presets[i]->isPlaying(), i == c.presetPlaying) << "preset " << i;
        for (int i = 0; i < custom.size(); ++i)
            EXPECT_EQ(custom[i]->isPlaying(), i == c.customPlaying) << "custom " << i;
        // The web tab's current path is the saved address in both cases.
        EXPECT_EQ(form.playback->currentPath(MaterialPlayback::WebTab), url(c.path));
        form.show->endRun(); // the next case is another run
        // The background stops too, so the next case starts without one.
        form.setter->stop();
    }
}
