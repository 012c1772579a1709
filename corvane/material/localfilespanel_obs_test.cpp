// The local files tab on a real libobs: files added from the disk with the
// durations FFmpeg reads, categories added, renamed and deleted, files
// removed and cleaned, the rows' order kept in the material file, and the
// name search. Clips are made by ffmpeg; what is checked is what the
// operator sees and the bytes of the saved material file.

#include "show/backgroundsetter.h"
#include "filelistview.h"
#include "hx2groupdiaog.h"
#include "localfilespanel.h"
#include "materialplayback.h"
#include "materialrow.h"
#include "materialtabs.h"
#include "materialtestform.h"
#include "orderingbar.h"

#include "engine/programscene.h"
#include "store/configstore.h"
#include "uikit/hxtoast.h"

#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The material form with the local tab's widgets, its tool bar and the
// ordering bar; notice is the empty state and localRows the list's area.
struct LocalForm : MaterialForm {
    // Builds the local files panel and the ordering bar over the widgets this struct owns, and
    // connects localOrderChanged to followListOrder so that each move made by the bar reaches the
    // material file.
    LocalForm(ProgramScene *program, ConfigStore *store) : MaterialForm(program, store)
    {
        // Shown again once the local widgets are on it.
        form.hide();
        // Members such as the buttons, the chooser and the bar get the form as parent, so whether
        // they are visible follows the form's window.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 &addCategory, &editCategory, &deleteCategory, &addFiles, &toolBarAdd, &clean,
                 &searchButton, &toTop, &toBottom, &up, &down, &categories, &search, &bar})
            w->setParent(&form);
        context.store = store;
        context.window = &form;
        context.themes = &ThemeStore::instance();
        // Each message the panel would show is appended to asked and answered with answer, so a
        // test can check its title, text, icon and question flag and choose whether a confirmation
        // goes ahead.
        context.presenter = [this](const MessageRequest &request) {
            asked << request;
            return answer;
        };
        // The widgets go in the order of the Widgets struct: chooser, the three category buttons,
        // list area, empty state, addFiles, toolBarAdd, clean, search and searchButton.
        panel = new LocalFilesPanel({&categories, &addCategory, &editCategory, &deleteCategory,
                                     localArea, &emptyState, &addFiles, &toolBarAdd, &clean,
                                     &search, &searchButton},
                                    localList, tabs, playback, context, &form);
        ordering = new OrderingBar({&bar, &toTop, &toBottom, &up, &down}, tabs, playback,
                                   serverList, localList, &form);
        QObject::connect(ordering, &OrderingBar::localOrderChanged, panel,
                         &LocalFilesPanel::followListOrder);
        // Starting on the local tab makes the ordering bar and clean act on local rows; tests that
        // change tabs start from here.
        tabs->setCurrentTab(MaterialPlayback::LocalTab);
        form.show();
    }

    // Gives the name of every row of the list in order, including rows the search has hidden.
    QStringList rowNames() const
    {
        QStringList names;
        for (MaterialRow *row : localList->rows())
            names << row->info().name;
        return names;
    }
    // Gives only the rows visible within the list area, which is what the search changes.
    QStringList visibleNames() const
    {
        QStringList names;
        for (MaterialRow *row : localList->rows())
            if (row->isVisibleTo(localArea))
                names << row->info().name;
        return names;
    }
    // Gives the text of each row's numButton, the position the row shows.
    QStringList numbers() const
    {
        QStringList shown;
        for (MaterialRow *row : localList->rows())
            shown << row->findChild<QPushButton *>(QStringLiteral("numButton"))->text();
        return shown;
    }
    // Gives the first row with that name, or null; stock gives each record its own name.
    MaterialRow *row(const QString &name) const
    {
        for (MaterialRow *r : localList->rows())
            if (r->info().name == name)
                return r;
        return nullptr;
    }

    QPushButton addCategory, editCategory, deleteCategory, addFiles, toolBarAdd, clean,
        searchButton, toTop, toBottom, up, down;
    QComboBox categories;
    QLineEdit search;
    QWidget bar;
    // localArea and emptyState are other names for the base form's localRows and notice, matching
    // the names the panel's Widgets use.
    QWidget *localArea = &localRows;
    QWidget &emptyState = notice;
    PanelContext context;
    LocalFilesPanel *panel;
    OrderingBar *ordering;
    QList<MessageRequest> asked;
    // Set to false, it refuses a confirmation, so a test can see that nothing changes.
    bool answer = true;
};

class LocalFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine must run and have media-sources loaded before the program scene is created;
        // the material file is loaded before reload so the panel fills its chooser from the store.
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("media-sources"));
        program.create({});
        ASSERT_TRUE(store.loadMaterials(materialFile()));
        ui.panel->reload();
    }

    QString materialFile() const { return dir.filePath(QStringLiteral("material.json")); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // ffmpeg writes a clip of one colour and the given length in seconds under dir; the path is
    // returned for the chooser or for records.
    QString clip(const QString &name, const char *colour, double seconds) const
    {
        makeColourClip(path(name).toStdString(), colour, seconds);
        return path(name);
    }

    // Puts records in the library ("name:category" each) and shows the tab.
    void stock(const QStringList &entries)
    {
        // Writes straight into the store's library, bypassing the panel: category-11111 is added
        // first, then each "kept:default" entry becomes name kept, id id-kept and category
        // default, all with the red clip's path; the save must succeed before reload so the rows
        // and the file agree.
        MaterialLibrary &library = store.materials();
        library.categories << Hx2FileCategory{QStringLiteral("category-11111"),
                                              QStringLiteral("活动")};
        for (const QString &entry : entries) {
            Hx2FileItemInfo info;
            info.name = entry.section(QLatin1Char(':'), 0, 0);
            info.id = QStringLiteral("id-") + info.name;
            info.categoryId = entry.section(QLatin1Char(':'), 1, 1);
            info.path = red;
            library.local << info;
        }
        ASSERT_TRUE(store.saveMaterials());
        ui.panel->reload();
    }
    void choose(const QString &categoryId)
    {
        // Chooses by the id kept as item data; findData gives -1 for an unknown id, and index -1
        // leaves nothing chosen.
        ui.categories.setCurrentIndex(ui.categories.findData(categoryId));
    }

    QJsonObject saved() const
    {
        // Reads the file on disk rather than the store, so each check is of bytes actually
        // written; the records sit under the resource object.
        QFile file(materialFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object()
            .value(QStringLiteral("resource")).toObject();
    }
    // Gives one value per record of the local array, in file order; the value is the name unless
    // another key is given.
    QStringList savedLocal(const QString &key = QStringLiteral("name")) const
    {
        QStringList values;
        for (const QJsonValue &v : saved().value(QStringLiteral("local")).toArray())
            values << v.toObject().value(key).toString();
        return values;
    }
    QStringList savedCategories() const
    {
        // Gives each saved category as id=name in file order, for example category-22222=活动.
        QStringList names;
        for (const QJsonValue &v : saved().value(QStringLiteral("local_category")).toArray())
            names << v.toObject().value(QStringLiteral("id")).toString() + QLatin1Char('=') +
                         v.toObject().value(QStringLiteral("name")).toString();
        return names;
    }
    bool shows(const std::function<bool(Bgra)> &looks)
    {
        // Pumps events for up to 20 s until a frame arrives within 1 s and its centre pixel passes
        // looks.
        return waitProcessing([&] { return frames.waitFrames(1, 1s) && looks(frames.centre()); },
                              20s);
    }
    // Gives the first category dialog found among the form's descendants, or null.
    Hx2GroupDiaog *openDialog() const { return ui.form.findChild<Hx2GroupDiaog *>(); }
    void saveDialog(Hx2GroupDiaog *dialog, const QString &name)
    {
        // Types the name and presses the dialog's enter button, as the operator would.
        dialog->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(name);
        dialog->findChild<QPushButton *>(QStringLiteral("enterButton"))->click();
    }

    // Members are built in order: home and dir come first because the store, the form and the
    // clips all write under dir, and red is made last, once dir exists.
    TempHome home;
    QTemporaryDir dir;
    ConfigStore store{dir.filePath(QStringLiteral("lumora")), dir.path()};
    ObsTestEngine engine;
    ProgramScene program;
    FrameReader frames;
    LocalForm ui{&program, &store};
    QString red = clip(QStringLiteral("red.mp4"), "red", 3);
};

} // namespace

TEST_F(LocalFilesTest, ClipsAddedAtOnceGetTheirDurationsAndFollowTheRowsShown)
{
    // One record in each category, so the default category shows one row before the add.
    stock({QStringLiteral("earlier:default"), QStringLiteral("elsewhere:category-11111")});
    EXPECT_FALSE(ui.emptyState.isVisibleTo(&ui.form));
    const QStringList clips{clip(QStringLiteral("one.mp4"), "blue", 1),
                            clip(QStringLiteral("two.flv"), "green", 2),
                            clip(QStringLiteral("three.mp4"), "yellow", 3)};
    QStringList offered;
    ui.panel->setFileChooser([&](QWidget *) {
        offered << QStringLiteral("asked");
        return clips;
    });
    ui.toolBarAdd.click();
    // One chooser call supplies all three files, however many it returns.
    EXPECT_EQ(offered.size(), 1);

    EXPECT_EQ(ui.rowNames(), (QStringList{QStringLiteral("earlier"), QStringLiteral("one"),
                                          QStringLiteral("two"), QStringLiteral("three")}));
    // Numbered after the rows shown, not after every local record.
    EXPECT_EQ(ui.numbers(), (QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                         QStringLiteral("3"), QStringLiteral("4")}));
    // The two stocked records come before the three added ones in the file, hence five records and
    // the offset of 2.
    const QJsonArray local = saved().value(QStringLiteral("local")).toArray();
    ASSERT_EQ(local.size(), 5);
    const double durations[] = {1, 2, 3};
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = local.at(2 + i).toObject();
        EXPECT_EQ(o.value(QStringLiteral("path")).toString(), clips[i]);
        EXPECT_EQ(o.value(QStringLiteral("name")).toString(), QFileInfo(clips[i]).baseName());
        EXPECT_EQ(o.value(QStringLiteral("category_id")).toString(), QStringLiteral("default"));
        // Each duration is read from its clip and must be within 0.1 s of the 1, 2 and 3 seconds
        // ffmpeg was asked for; the .flv clip is read as well as the .mp4 ones.
        EXPECT_NEAR(o.value(QStringLiteral("sec")).toDouble(), durations[i], 0.1) << i;
        ids << o.value(QStringLiteral("id")).toString();
        // An id is local- followed by ten digits, and the row for each file carries the id of its
        // saved record.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^local-[0-9]{10}$")).match(ids.last()).hasMatch())
            << ids.last().toStdString();
        EXPECT_EQ(ui.row(QFileInfo(clips[i]).baseName())->info().id, ids.last());
    }
    // Three different ids among the three files, so no two files added together share one.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
}

TEST_F(LocalFilesTest, AFileFFmpegCannotOpenKeepsNoDurationAndTheEmptyStateGoes)
{
    // Nothing is stocked, so the tab starts in the empty state.
    EXPECT_TRUE(ui.emptyState.isVisibleTo(&ui.form));
    EXPECT_FALSE(ui.localArea->isVisibleTo(&ui.form));
    QFile broken(path(QStringLiteral("broken.mp4")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a video at all");
    broken.close();
    ui.panel->setFileChooser([&](QWidget *) { return QStringList{broken.fileName()}; });
    ui.addFiles.click();

    EXPECT_EQ(ui.rowNames(), QStringList{QStringLiteral("broken")});
    EXPECT_EQ(saved().value(QStringLiteral("local")).toArray().at(0).toObject()
                  .value(QStringLiteral("sec")).toDouble(-1),
              0.0);
    EXPECT_FALSE(ui.emptyState.isVisibleTo(&ui.form));
    EXPECT_TRUE(ui.localArea->isVisibleTo(&ui.form));
}

TEST_F(LocalFilesTest, ANewCategoryWithATakenNameKeepsTheDialogOpen)
{
    ui.addCategory.click();
    Hx2GroupDiaog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Either kind of modality passes: the dialog set modal, or a window modality other than
    // NonModal.
    EXPECT_TRUE(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("titleLabel"))->text(),
              QStringLiteral("添加分组"));

    // The name of the default category is taken already, so saving it keeps the dialog open with a
    // toast and writes no category.
    saveDialog(dialog, QStringLiteral("默认分组"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->findChild<HxToast *>(), nullptr);
    EXPECT_TRUE(savedCategories().isEmpty());

    // A forced collision with the default's id draws another.
    QStringList draws{QStringLiteral("default"), QStringLiteral("category-22222")};
    // The first id drawn equals the default's id, so the dialog must draw again and keep
    // category-22222.
    dialog->setIdSource([&draws] { return draws.takeFirst(); });
    QPointer<Hx2GroupDiaog> open = dialog;
    saveDialog(dialog, QStringLiteral("活动"));
    // Sending the posted deferred deletes lets a closed dialog be deleted; a null QPointer and a
    // hidden dialog both count as closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!open || !open->isVisible());
    EXPECT_EQ(savedCategories(), QStringList{QStringLiteral("category-22222=活动")});
    // The new category becomes the chosen one, and the default stays first in the chooser.
    EXPECT_EQ(ui.categories.currentText(), QStringLiteral("活动"));
    EXPECT_EQ(ui.categories.itemText(0), QStringLiteral("默认分组"));

    // Renamed: the same id, a new name; the default cannot be edited.
    Hx2GroupDiaog *edit = ui.panel->editCategory();
    ASSERT_NE(edit, nullptr);
    saveDialog(edit, QStringLiteral("节日"));
    EXPECT_EQ(savedCategories(), QStringList{QStringLiteral("category-22222=节日")});
    EXPECT_EQ(ui.categories.currentText(), QStringLiteral("节日"));
    choose(QStringLiteral("default"));
    EXPECT_EQ(ui.panel->editCategory(), nullptr);
}

TEST_F(LocalFilesTest, TheDefaultCategoryCannotBeDeleted)
{
    stock({QStringLiteral("kept:default")});
    ui.deleteCategory.click();
    // A single message, and it is a notice rather than a question, so answer plays no part; both
    // categories and the default's record remain.
    ASSERT_EQ(ui.asked.size(), 1);
    EXPECT_EQ(ui.asked[0].title, QStringLiteral("删除分组"));
    EXPECT_EQ(ui.asked[0].text, QStringLiteral("默认分组不能删除"));
    EXPECT_FALSE(ui.asked[0].question);
    EXPECT_EQ(ui.categories.count(), 2);
    EXPECT_EQ(savedLocal(), QStringList{QStringLiteral("kept")});
}

TEST_F(LocalFilesTest, DeletingACategoryTakesItsFilesAndStopsOneThatPlays)
{
    stock({QStringLiteral("kept:default"), QStringLiteral("first:category-11111"),
           QStringLiteral("second:category-11111")});
    choose(QStringLiteral("category-11111"));
    // A row of the category about to be deleted plays, so deleting the category must stop the
    // background.
    ui.playback->play(MaterialPlayback::LocalTab, ui.row(QStringLiteral("first")));
    ASSERT_TRUE(shows(isRed));

    // Refused first: the three records and the background stay.
    ui.answer = false;
    ui.deleteCategory.click();
    EXPECT_EQ(ui.asked.last().text, QStringLiteral("确认删除分组及组内全部文件？"));
    EXPECT_EQ(savedLocal().size(), 3);
    EXPECT_TRUE(ui.setter->hasBackground());

    ui.answer = true;
    // Accepted: the background stops, the category's two records and the category itself leave the
    // file, and the chooser keeps only the default, showing kept.
    ui.deleteCategory.click();
    EXPECT_FALSE(ui.setter->hasBackground());
    EXPECT_EQ(savedLocal(), QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(savedCategories().isEmpty());
    EXPECT_EQ(ui.categories.count(), 1);
    EXPECT_EQ(ui.rowNames(), QStringList{QStringLiteral("kept")});
}

TEST_F(LocalFilesTest, OrderingMovesTheSelectedRowAndKeepsOtherCategoriesInPlace)
{
    stock({QStringLiteral("a1:default"), QStringLiteral("b1:category-11111"),
           QStringLiteral("a2:default"), QStringLiteral("b2:category-11111"),
           QStringLiteral("a3:default")});
    // The file before any move, to compare against when toTop is pressed with nothing selected.
    const QStringList untouched = savedLocal();
    // Nothing selected: nothing moves.
    ui.toTop.click();
    EXPECT_EQ(savedLocal(), untouched);

    // Each step selects a row, presses a button, then checks the rows shown, that the numbers stay
    // 1 to 3, and the file, where b1 and b2 keep slots 2 and 4 while the default's records fill
    // slots 1, 3 and 5 in row order; for example, a3 to the top gives a3 b1 a1 b2 a2.
    const struct {
        const char *row;
        QPushButton *button;
        const char *rows;
        const char *file;
    } steps[] = {
        {"a3", &ui.toTop, "a3 a1 a2", "a3 b1 a1 b2 a2"},
        {"a3", &ui.up, "a3 a1 a2", "a3 b1 a1 b2 a2"}, // at the top already
        {"a1", &ui.down, "a3 a2 a1", "a3 b1 a2 b2 a1"},
        {"a1", &ui.toBottom, "a3 a2 a1", "a3 b1 a2 b2 a1"},
        {"a1", &ui.up, "a3 a1 a2", "a3 b1 a1 b2 a2"},
        {"a3", &ui.toBottom, "a1 a2 a3", "a1 b1 a2 b2 a3"},
    };
    for (const auto &step : steps) {
        ui.playback->select(MaterialPlayback::LocalTab, ui.row(QString::fromLatin1(step.row)));
        step.button->click();
        EXPECT_EQ(ui.rowNames().join(QLatin1Char(' ')), QString::fromLatin1(step.rows))
            << step.row;
        EXPECT_EQ(ui.numbers(), (QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                             QStringLiteral("3")}));
        EXPECT_EQ(savedLocal().join(QLatin1Char(' ')), QString::fromLatin1(step.file)) << step.row;
    }

    // The ordering bar is hidden on the web tab and shown again on the server tab.
    ui.tabs->setCurrentTab(MaterialPlayback::WebTab);
    EXPECT_FALSE(ui.bar.isVisibleTo(&ui.form));
    ui.tabs->setCurrentTab(MaterialPlayback::ServerTab);
    EXPECT_TRUE(ui.bar.isVisibleTo(&ui.form));
}

TEST_F(LocalFilesTest, RemovingThePlayingRowStopsTheBackground)
{
    stock({QStringLiteral("only:default"), QStringLiteral("other:category-11111")});
    MaterialRow *row = ui.row(QStringLiteral("only"));
    ui.playback->play(MaterialPlayback::LocalTab, row);
    ASSERT_TRUE(shows(isRed));

    // Pressing the row's remove button asks with the info icon and the file's name; answer is
    // true, so the file goes.
    row->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
    ASSERT_EQ(ui.asked.size(), 1);
    EXPECT_EQ(ui.asked[0].title, QStringLiteral("删除文件"));
    EXPECT_EQ(ui.asked[0].icon, QStringLiteral(":/res/img2/info.png"));
    EXPECT_EQ(ui.asked[0].text, QStringLiteral("确认将素材 【only】 从本地文件列表移除吗？"));
    // The background stops and no local row stays current.
    EXPECT_FALSE(ui.setter->hasBackground());
    EXPECT_EQ(ui.playback->currentRow(MaterialPlayback::LocalTab), nullptr);
    EXPECT_TRUE(ui.rowNames().isEmpty());
    // other belongs to the other category, so it stays in the file, but the default now has no
    // rows and the empty state comes back.
    EXPECT_EQ(savedLocal(), QStringList{QStringLiteral("other")});
    EXPECT_TRUE(ui.emptyState.isVisibleTo(&ui.form));
    EXPECT_FALSE(ui.localArea->isVisibleTo(&ui.form));
}

TEST_F(LocalFilesTest, CleaningTakesOnlyTheChosenCategoryAndOnlyOnTheLocalPage)
{
    stock({QStringLiteral("a1:default"), QStringLiteral("b1:category-11111"),
           QStringLiteral("a2:default")});
    // On the server tab, clean asks nothing and changes nothing.
    ui.tabs->setCurrentTab(MaterialPlayback::ServerTab);
    ui.clean.click();
    EXPECT_TRUE(ui.asked.isEmpty());
    EXPECT_EQ(savedLocal().size(), 3);

    ui.tabs->setCurrentTab(MaterialPlayback::LocalTab);
    // a2 of the default category plays, so cleaning that category must stop it.
    ui.playback->play(MaterialPlayback::LocalTab, ui.row(QStringLiteral("a2")));
    ASSERT_TRUE(shows(isRed));
    ui.clean.click();
    ASSERT_EQ(ui.asked.size(), 1);
    EXPECT_EQ(ui.asked[0].title, QStringLiteral("清理文件"));
    EXPECT_EQ(ui.asked[0].text, QStringLiteral("确认清理本地文件？"));
    // Only the default's a1 and a2 go; b1 of the other category stays.
    EXPECT_EQ(savedLocal(), QStringList{QStringLiteral("b1")});
    EXPECT_TRUE(ui.rowNames().isEmpty());
    EXPECT_TRUE(ui.emptyState.isVisibleTo(&ui.form));
    EXPECT_FALSE(ui.setter->hasBackground());
}

TEST_F(LocalFilesTest, TheSearchFiltersTheRowsByName)
{
    stock({QStringLiteral("Opening:default"), QStringLiteral("closing:default"),
           QStringLiteral("Intro:default"), QStringLiteral("Openair:category-11111")});
    const struct {
        const char *text;
        const char *visible;
    } cases[] = {
        {"ing", "Opening closing"}, {"^o", "Opening"}, {"INTRO", "Intro"},
        {"(", ""},                  {"", "Opening closing Intro"},
    };
    for (const auto &c : cases) {
        ui.search.setText(QString::fromLatin1(c.text));
        ui.searchButton.click();
        EXPECT_EQ(ui.visibleNames().join(QLatin1Char(' ')), QString::fromLatin1(c.visible))
            << c.text;
    }
    // Return in the search field searches as well; open finds only Opening, since Openair is in
    // the other category.
    ui.search.setText(QStringLiteral("open"));
    QTest::keyClick(&ui.search, Qt::Key_Return);
    EXPECT_EQ(ui.visibleNames(), QStringList{QStringLiteral("Opening")});
}
