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

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

int argc = 1;
char programName[] = "corvane";
char *argv[] = {programName, nullptr};

class MainWindowTest : public ::testing::Test {
protected:
    // The program's start-up as far as the engine start, against the
    // development service; signedIn leaves a valid login behind first.
    // desktopDpi: the desktop's DPI, with the program's high-DPI scaling.
    void start(bool signedIn, const char *desktopDpi = nullptr)
    {
        qputenv("QT_QPA_PLATFORM", "xcb");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (desktopDpi) {
            qputenv("QT_FONT_DPI", desktopDpi);
            QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
            QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
                Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
        }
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

// At 144 DPI a 1920 x 1080 screen offers 1280 x 720 (scaled) pixels, less
// than the window's usual height.
TEST_F(MainWindowTest, OnAScaledDesktopTheWindowStaysOnTheScreen)
{
    start(true, "144");
    ASSERT_TRUE(shown()) << messages.join(QLatin1Char(',')).toStdString();
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), 1.5);
    processFor(300ms);
    const QRect available = screen->availableGeometry();
    auto text = [](const QRect &r) {
        return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y())
            .toStdString();
    };
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << text(window->frameGeometry()) << " on " << text(available);
    EXPECT_EQ(window->width(), 1100);
    EXPECT_EQ(window->height(), available.height());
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
