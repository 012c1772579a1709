// The real program killed with SIGKILL in the middle of a show (list play,
// two projector windows, the network output on), as a crash or a power cut
// would end it: the next start brings the same show back.

#include "store/configstore.h"
#include "store/runstate.h"
#include "store/screenrecord.h"

#include "testsupport/devservice.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/realprogram.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace {

const char *const projectorNames[] = {"crash-1", "crash-2"};
const char *const projectorKeys[] = {"ctrl+alt+1", "ctrl+alt+2"};
const char *const mainTitle = "^Lumora$";

class CrashRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.started());
        const QString token = service.login();
        ASSERT_FALSE(token.isEmpty());
        const std::string media = homePath() + "/material";
        QDir().mkpath(QString::fromStdString(media));
        const std::string profile = homePath() + "/.config/lumora/basic/profiles/Untitled";
        QDir().mkpath(QString::fromStdString(profile));

        QList<Hx2FileItemInfo> items;
        const char *colours[] = {"red", "green", "blue"};
        for (int i = 0; i < 3; ++i) {
            const std::string path = media + "/" + colours[i] + ".mp4";
            makeColourClip(path, colours[i], 3, false, "320x180", 30);
            Hx2FileItemInfo item;
            item.id = QStringLiteral("crash-%1").arg(i);
            item.name = QString::fromLatin1(colours[i]);
            item.path = QString::fromStdString(path);
            item.categoryId = QLatin1String(MaterialLibrary::defaultCategoryId);
            item.sec = 3;
            items << item;
            clips << item.path;
        }

        ConfigStore store(storeDirectory(), QString::fromStdString(homePath()));
        store.setValue(QStringLiteral("host"), service.url());
        store.setCurrentAccount(QLatin1String(DevService::demoAccount));
        store.setActive(QLatin1String(DevService::demoAccount));
        store.setAccountValue(QStringLiteral("token"), token);
        store.setAccountValue(QStringLiteral("url"),
                              service.url(QStringLiteral("/pages/account.html")));
        RunState last;
        last.bgType = 1;
        last.bgTab = 1;
        last.bgPath = clips.first();
        last.ndiStatus = true;
        last.save(store);
        QList<ScreenRecord> screens;
        for (int i = 0; i < 2; ++i) {
            ScreenRecord screen;
            screen.name = QLatin1String(projectorNames[i]);
            screen.x = 40 + i * 400;
            screen.y = 40;
            screen.width = 320;
            screen.height = 180;
            screen.shortcut = QStringLiteral("Ctrl+Alt+%1").arg(i + 1);
            screens << screen;
        }
        store.setValue(QStringLiteral("VirtualScreen"), screenrecords::formatVirtual(screens));
        ASSERT_TRUE(store.loadMaterials(QString::fromStdString(profile + "/hx2app.json")));
        store.materials().local = items;
        store.materials().playMode = 1; // list loop
        ASSERT_TRUE(store.saveMaterials());
    }

    std::string homePath() const { return home.path().toStdString(); }
    QString storeDirectory() const { return home.path() + QStringLiteral("/.local/share/lumora"); }
    // The run state as it is on disk now.
    RunState stored() const
    {
        ConfigStore store(storeDirectory(), QString::fromStdString(homePath()));
        return RunState::load(store);
    }
    bool projectorShown(int i)
    {
        return !program.windows(std::string("^") + projectorNames[i] + "$").empty();
    }
    // The materials the current run put on the program, in turn.
    QStringList played() const
    {
        QStringList paths;
        const QString text = QString::fromStdString(program.log());
        const QString marker = QStringLiteral("addBG:fileName: ");
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const int at = line.indexOf(marker);
            if (at >= 0)
                paths << line.mid(at + marker.size()).trimmed();
        }
        return paths;
    }

    TempHome home;
    DevService service;
    QStringList clips;
    RealProgram program{home.path().toStdString()};
};

} // namespace

TEST_F(CrashRecoveryTest, KilledDuringListPlayTheSameShowComesBack)
{
    ASSERT_TRUE(program.start(120s)) << program.output();
    // The last run's material has come back (its mode reopens any window).
    ASSERT_TRUE(waitUntil([&] { return !played().isEmpty(); }, 60s));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(program.pressUntil(mainTitle, projectorKeys[i],
                                       [&] { return projectorShown(i); }, 60s))
            << projectorNames[i];
    ASSERT_TRUE(waitUntil([&] { return program.logSays("publishing on this machine"); }, 60s));
    // The list has moved on, and the file knows it: the second clip is on
    // the walls (the 3 s clips leave time to kill the run in its turn).
    ASSERT_TRUE(waitUntil(
        [&] {
            const RunState now = stored();
            return now.bgPath == clips.at(1) && now.openScreens.size() == 2;
        },
        60s))
        << readTextFile(storeDirectory().toStdString() + "/run_config.ini");

    program.kill();
    const RunState left = stored();
    EXPECT_EQ(left.bgType, 1);
    EXPECT_EQ(left.bgTab, 1);
    EXPECT_TRUE(left.ndiStatus);
    EXPECT_EQ(left.openScreens, (QStringList{QLatin1String(projectorNames[0]),
                                             QLatin1String(projectorNames[1])}));
    ASSERT_TRUE(clips.contains(left.bgPath));
    EXPECT_NE(left.bgPath, clips.first());

    ASSERT_TRUE(program.start(120s)) << program.output();
    // The same material first, the same windows, the output on again.
    ASSERT_TRUE(waitUntil([&] { return !played().isEmpty(); }, 60s));
    EXPECT_EQ(played().first(), left.bgPath);
    EXPECT_TRUE(waitUntil([&] { return projectorShown(0) && projectorShown(1); }, 60s));
    EXPECT_TRUE(waitUntil([&] { return program.logSays("publishing on this machine"); }, 60s));
    EXPECT_TRUE(program.end(60s));
}
