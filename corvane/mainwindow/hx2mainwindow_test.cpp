// The main window in a running program (engine, modules, web pages) against
// the development service: sign-in, the show step, expiry, keys and close.

#include "hx2mainwindow.h"

#include "app/hxapp.h"
#include "dialogs/hxlogindialog.h"
#include "engine/programscene.h"
#include "service/servicecontroller.h"
#include "store/configstore.h"
#include "uikit/resources.h"
#include "uikit/stylesheets.h"

#include "testsupport/devservice.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/sceneitems.h"
#include "testsupport/temphome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

int argc = 1;
char programName[] = "corvane";
char *argv[] = {programName, nullptr};

class MainWindowTest : public ::testing::Test {
protected:
    // The program's start-up as far as the engine start, against the
    // development service; signedIn leaves a valid login behind first,
    // prepare sets up the service before the window talks to it.
    void start(bool signedIn, const std::function<void(DevService &)> &prepare = {})
    {
        qputenv("QT_QPA_PLATFORM", "xcb");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<HxApp>(argc, argv, nullptr);
        service = std::make_unique<DevService>();
        ASSERT_TRUE(service->started());
        QDir::setCurrent(QStringLiteral(CORVANE_RUN_DIR));
        app->AppInit();
        ConfigStore &config = ConfigStore::instance();
        config.setValue(QStringLiteral("host"), service->url());
        if (signedIn) {
            config.setCurrentAccount(account);
            config.setActive(account);
            config.setAccountValue(QStringLiteral("token"), service->login());
            config.setAccountValue(QStringLiteral("url"),
                                   service->url(QStringLiteral("/pages/account.html")));
        }
        stylesheets::applyApplicationStyleSheet(*app);
        if (prepare)
            prepare(*service);
        ASSERT_TRUE(app->OBSInit());
        window = app->GetMainWindow();
        ASSERT_NE(window.data(), nullptr);
        window->setMessagePresenter([this](const MessageRequest &m) {
            messages << m.title;
            return true;
        });
    }

    void TearDown() override
    {
        app.reset(); // the window and the engine go with it
    }

    bool shown() { return waitProcessing([this] { return window && window->isVisible(); }, 60s); }

    template <typename T>
    T *child(QObject *parent, const char *name)
    {
        return parent->findChild<T *>(QLatin1String(name));
    }

    void signInThroughTheDialog()
    {
        ASSERT_TRUE(waitProcessing(
            [this] { return window->loginDialog() && window->loginDialog()->isVisible(); }, 60s));
        HxLoginDialog *dialog = window->loginDialog();
        child<QComboBox>(dialog, "userNameCombox")->setEditText(account);
        child<QLineEdit>(dialog, "passwordEdit")->setText(QLatin1String(DevService::demoPassword));
        child<QCheckBox>(dialog, "checkBox")->setChecked(true);
        child<QPushButton>(dialog, "loginButton")->click();
    }

    // What the show step builds, counted.
    QList<int> builtCounts()
    {
        auto *menuBar = child<QWidget>(window, "menuBarWidget");
        return {menuBar->findChildren<QPushButton *>(QStringLiteral("navButton")).size(),
                menuBar->findChildren<QPushButton *>(QStringLiteral("gameButton")).size(),
                child<QMenu>(window, "helpMenu")->actions().size(),
                child<QMenu>(window, "settingMenu")->actions().size(),
                sceneItemsNamed(window->programScene()->scene(), "HX-BROWSER")};
    }

    const QString account = QLatin1String(DevService::demoAccount);
    TempHome home;
    std::unique_ptr<HxApp> app;
    std::unique_ptr<DevService> service;
    QPointer<Hx2MainWindow> window;
    QStringList messages;
};

} // namespace

TEST_F(MainWindowTest, ValidLoginShowsTheWindowWithThePageMenusAndStatus)
{
    start(true);
    ASSERT_TRUE(shown()) << messages.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(window->loginDialog(), nullptr);
    ASSERT_NE(window->programScene(), nullptr);
    ASSERT_NE(window->programScene()->webPage(), nullptr);
    OBSDataAutoRelease page = obs_source_get_settings(window->programScene()->webPage());
    EXPECT_EQ(QString::fromUtf8(obs_data_get_string(page, "url")),
              service->url(QStringLiteral("/pages/account.html")));
    EXPECT_EQ(builtCounts(), (QList<int>{1, 1, 1, 4, 1}));
    EXPECT_TRUE(waitProcessing(
        [this] { return window->findChildren<QRadioButton *>().size() == 4; }, 30s));
    EXPECT_TRUE(child<QLabel>(window, "systemLabel")->text().startsWith(QStringLiteral("视频 ")));
    EXPECT_TRUE(child<QLabel>(window, "webLabel")->text().startsWith(QStringLiteral("2.2.0/")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowTest, WithoutLoginTheDialogComesAndSigningInShowsTheWindow)
{
    start(false);
    signInThroughTheDialog();
    ASSERT_TRUE(shown()) << messages.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(window->loginDialog()->isVisible());
    EXPECT_EQ(ConfigStore::instance().active(), account);
    EXPECT_EQ(window->account().shop_name, QStringLiteral("演示门店"));
}

TEST_F(MainWindowTest, ExpiredLoginAndASecondShowStepAddNothingTwice)
{
    start(true);
    ASSERT_TRUE(shown());
    const QList<int> first = builtCounts();
    ProgramScene *scene = window->programScene();

    service->expireTokens();
    window->serviceController()->requestPanels();
    ASSERT_TRUE(waitProcessing([this] { return !window->isVisible(); }, 30s));
    EXPECT_TRUE(messages.contains(QStringLiteral("登录已失效")));
    signInThroughTheDialog();
    ASSERT_TRUE(shown());
    EXPECT_EQ(builtCounts(), first);
    EXPECT_EQ(window->programScene(), scene);
    EXPECT_EQ(window->findChildren<QRadioButton *>().size(), 4);
}

TEST_F(MainWindowTest, EscapeOnlyFoldsTheProjectionPanelUnderThePointer)
{
    start(true);
    ASSERT_TRUE(shown());
    window->activateWindow();
    auto *panel = child<QWidget>(window, "projectionScreenPanelWidget");
    ASSERT_TRUE(panel->isVisible());

    QCursor::setPos(window->mapToGlobal(QPoint(window->width() / 2, 10)));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(panel->isVisible());

    QCursor::setPos(panel->mapToGlobal(panel->rect().center()));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(child<QPushButton>(window, "projectionScreenButton")->isChecked());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, ClosingStoresTheBackgroundAndOutputState)
{
    start(true);
    ASSERT_TRUE(shown());
    ConfigStore &config = ConfigStore::instance();
    config.setValue(QStringLiteral("bgPath"), QStringLiteral("/stale/path.mp4"));
    window->close();
    // Closing deletes the window (which ends the event loop).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(config.value(QStringLiteral("bgType")), QStringLiteral("0"));
    EXPECT_EQ(config.value(QStringLiteral("bgTab")), QStringLiteral("0"));
    EXPECT_TRUE(config.value(QStringLiteral("bgPath")).isEmpty());
    EXPECT_EQ(config.value(QStringLiteral("ndiStatus")), QStringLiteral("0"));
    EXPECT_EQ(config.value(QStringLiteral("spoutStatus")), QStringLiteral("0"));
}

TEST_F(MainWindowTest, ConnectingNoticeStaysUntilTheServiceAnswers)
{
    const QString text = QStringLiteral("正在连接服务器…");
    auto notice = [&text]() -> QWidget * {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            const auto *label = top->findChild<QLabel *>(QStringLiteral("toastLabel"));
            if (top->isVisible() && label && label->text() == text)
                return top;
        }
        return nullptr;
    };
    start(false, [](DevService &service) {
        service.fault(QStringLiteral("/screen/app/login"), QStringLiteral("delay"), 0, {}, 2000);
    });
    QWidget *shown = notice();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->windowFlags() & Qt::FramelessWindowHint);
    processFor(1000ms);
    EXPECT_NE(notice(), nullptr); // still waiting for the answer
    ASSERT_TRUE(waitProcessing(
        [this] { return window->loginDialog() && window->loginDialog()->isVisible(); }, 60s));
    EXPECT_EQ(notice(), nullptr);
}
