// The title bar's menus on real widgets: built from the service's lists
// without repeats, rebuilt without growing, the update and about entries
// opening their windows, and a game button reaching the
// development service.

#include "titlemenus.h"

#include "service/appinfo.h"
#include "service/servicecontroller.h"
#include "store/configstore.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Only title and url are set; every other WebLink field keeps its default.
WebLink webLink(const char *title, const char *url)
{
    WebLink l;
    l.title = QString::fromUtf8(title);
    l.url = QLatin1String(url);
    return l;
}

} // namespace

TEST(TitleMenus, ListsAreShownOnceAndRebuildingAddsNothing)
{
    TempHome home;
    DevService service;
    // Every later step talks to this development service, so the test stops here if it did not
    // start.
    ASSERT_TRUE(service.started());
    QTemporaryDir dir;
    ConfigStore config(dir.filePath(QStringLiteral("lumora")), dir.path());
    // The config points at the development service as the demo account, with a token from its
    // login, so the controller's requests reach it.
    config.setValue(QStringLiteral("host"), service.url());
    config.setCurrentAccount(QLatin1String(DevService::demoAccount));
    config.setAccountValue(QStringLiteral("token"), service.login());
    ServiceController controller(config, [](const MessageRequest &) { return true; });

    QWidget window;
    auto *menuBar = new QWidget(&window);
    auto *navigation = new QHBoxLayout;
    auto *games = new QHBoxLayout;
    // The two inner layouts get their parent only through bar, which places the created buttons
    // under menuBar, where the counts look for them.
    auto *bar = new QHBoxLayout(menuBar);
    bar->addLayout(navigation);
    bar->addLayout(games);
    QPushButton help(&window), settings(&window), account(&window);
    PanelContext context;
    context.window = &window;
    context.service = &controller;
    context.store = &config;
    // The TitleMenus is parented to window through context.window, so it is deleted with the
    // window.
    auto *menus = new TitleMenus({menuBar, navigation, games, &help, &settings, &account}, context);

    AppInfo app;
    // Each list repeats an entry, and the games repeat the code g1, so the expected counts show
    // the repeats dropped.
    app.navbar_list = {webLink("排班", "http://127.0.0.1:1/a"), webLink("排班", "http://127.0.0.1:1/a"),
                       webLink("报表", "http://127.0.0.1:1/b")};
    app.helper_list = {webLink("帮助", "http://127.0.0.1:1/h"), webLink("帮助", "http://127.0.0.1:1/h")};
    app.game_list = {{QStringLiteral("g1"), QStringLiteral("一"), QString()},
                     {QStringLiteral("g1"), QStringLiteral("一"), QString()},
                     {QStringLiteral("g2"), QStringLiteral("二"), QString()}};
    const auto counts = [&] {
        // Pending deferred deletions run first, so widgets and menus already scheduled for
        // deletion by rebuild are not counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QList<int>{
            menuBar->findChildren<QPushButton *>(QStringLiteral("navButton")).size(),
            menuBar->findChildren<QPushButton *>(QStringLiteral("gameButton")).size(),
            int(menus->helpMenu()->actions().size()), int(menus->settingsMenu()->actions().size())};
    };
    menus->rebuild(app);
    // Two navigation buttons, two game buttons (g1 and g2), one help entry and the four fixed
    // settings entries.
    EXPECT_EQ(counts(), (QList<int>{2, 2, 1, 4}));
    menus->rebuild(app);
    // A second rebuild with the same lists gives the same counts, so nothing piles up.
    EXPECT_EQ(counts(), (QList<int>{2, 2, 1, 4}));

    const QList<QAction *> entries = menus->settingsMenu()->actions();
    QStringList texts;
    for (QAction *entry : entries) {
        texts << entry->text();
        EXPECT_TRUE(entry->isEnabled()) << entry->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("刷新Corvane"), QStringLiteral("偏好设置"),
                                  QStringLiteral("检查更新"), QStringLiteral("关于我们")}));
    QSignalSpy preferences(menus, &TitleMenus::preferencesRequested);
    // Entry 1 is 偏好设置; triggering it must emit preferencesRequested exactly once.
    entries[1]->trigger();
    EXPECT_EQ(preferences.count(), 1);
    // The update and about entries each run their window modally.
    const struct {
        int entry;
        const char *text, *window;
    } dialogs[] = {{2, "检查更新", "updateDialog"}, {3, "关于我们", "aboutDialog"}};
    for (const auto &d : dialogs) {
        EXPECT_EQ(entries[d.entry]->text(), QString::fromUtf8(d.text));
        EXPECT_TRUE(entries[d.entry]->isEnabled());
        QString opened;
        // trigger blocks inside the dialog's exec. This zero-delay timer runs in that modal loop:
        // it waits for the dialog, records its object name and clicks its close button so exec
        // returns. Without it the test would hang.
        QTimer::singleShot(0, [&] {
            waitProcessing([] { return QApplication::activeModalWidget() != nullptr; },
                           kMachineWait);
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                modal->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
            }
        });
        entries[d.entry]->trigger();
        EXPECT_EQ(opened, QLatin1String(d.window));
        // Closed, it goes: opening it again and again piles nothing up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the close and a flush of deferred deletions, no dialog is left under the window.
        EXPECT_TRUE(window.findChildren<QDialog *>().isEmpty());
    }

    const auto gameButtons = menuBar->findChildren<QPushButton *>(QStringLiteral("gameButton"));
    QPushButton *second = nullptr;
    // The game button is found by its tooltip, since both game buttons share one object name. The
    // button named 二 carries the code g2.
    for (QPushButton *b : gameButtons)
        if (b->toolTip() == QStringLiteral("二"))
            second = b;
    ASSERT_NE(second, nullptr);
    second->click();
    // The click should send exactly one request to /screen/game; the test waits up to 30 s for it.
    EXPECT_TRUE(waitProcessing([&] { return service.requestCount(QStringLiteral("/screen/game")) == 1; },
                               30s));
    const QJsonObject last = service.requests().last().toObject();
    // The service records request bodies in base64. Decoded, the body must begin with the g2 code
    // followed by the token field.
    EXPECT_TRUE(QByteArray::fromBase64(last.value(QStringLiteral("body")).toString().toLatin1())
                    .startsWith("game_code=g2&token="));
}
