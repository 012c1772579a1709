// The start-up chain and the panel requests against the development service.

#include "appinfo.h"
#include "servicecontroller.h"

#include "store/configstore.h"

#include "testsupport/devservice.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Message {
    QString title, text, icon;
};

class ServiceControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.started());
        config.setValue(QStringLiteral("host"), service.url());
        controller.setTransferTimeout(10000);
    }

    // A remembered, signed-in demo account.
    void signIn(const QString &token)
    {
        config.setCurrentAccount(QLatin1String(DevService::demoAccount));
        config.setActive(QLatin1String(DevService::demoAccount));
        config.setAccountValue(QStringLiteral("token"), token);
        config.setAccountValue(QStringLiteral("user_chk"), QStringLiteral("cGFzcw=="));
    }

    QString stored(const char *key) { return config.accountValue(QLatin1String(key)); }

    DevService service;
    QTemporaryDir dir;
    ConfigStore config{dir.filePath(QStringLiteral("lumora")), dir.path()};
    QList<Message> messages;
    ServiceController controller{config, [this](const MessageRequest &m) {
                                     messages.append({m.title, m.text, m.icon});
                                     return true;
                                 }};
    QSignalSpy mainReady{&controller, &ServiceController::mainReady};
    QSignalSpy loginRequired{&controller, &ServiceController::loginRequired};
    QSignalSpy quit{&controller, &ServiceController::quitRequested};
};

bool any(const QSignalSpy &a, const QSignalSpy &b, const QSignalSpy &c, const QList<Message> &m)
{
    return !a.isEmpty() || !b.isEmpty() || !c.isEmpty() || !m.isEmpty();
}

} // namespace

TEST_F(ServiceControllerTest, ValidTokenGoesOnToTheAccountsAppInformation)
{
    signIn(service.login());
    fetch("POST", service.url(QStringLiteral("/_dev/reset"))); // keep only what follows
    controller.start();
    ASSERT_TRUE(waitProcessing([&] { return any(mainReady, loginRequired, quit, messages); }, 30s));
    EXPECT_EQ(mainReady.count(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(AppInfo::instance().copyright, QStringLiteral("© 2026 Corvane 演示服务"));
    EXPECT_EQ(AppInfo::instance().navbar_list.size(), 1);
    // The chain in order, the last with the token.
    const QJsonArray requests = service.requests();
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(requests[0].toObject().value(QStringLiteral("target")).toString(),
              QStringLiteral("/screen/app/login"));
    EXPECT_TRUE(requests[1].toObject().value(QStringLiteral("target")).toString().startsWith(
        QStringLiteral("/screen/app/status?token=") + stored("token")));
    EXPECT_EQ(requests[2].toObject()
                  .value(QStringLiteral("headers"))
                  .toObject()
                  .value(QStringLiteral("token"))
                  .toString(),
              stored("token"));
}

TEST_F(ServiceControllerTest, UnknownTokenAtStatusAsksForLoginWithoutClearing)
{
    signIn(QStringLiteral("stale"));
    controller.start();
    ASSERT_TRUE(waitProcessing([&] { return any(mainReady, loginRequired, quit, messages); }, 30s));
    EXPECT_EQ(loginRequired.count(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(stored("token"), QStringLiteral("stale"));
    EXPECT_EQ(stored("user_chk"), QStringLiteral("cGFzcw=="));
    EXPECT_EQ(config.active(), QLatin1String(DevService::demoAccount));
}

TEST_F(ServiceControllerTest, ExpiredLoginElsewhereClearsTokenAndPassword)
{
    signIn(service.login());
    controller.start();
    ASSERT_TRUE(waitProcessing([&] { return !mainReady.isEmpty(); }, 30s));
    service.expireTokens();
    controller.requestPanels();
    ASSERT_TRUE(waitProcessing([&] { return !loginRequired.isEmpty(); }, 30s));
    // All four panel requests come back expired: one message, one dialog.
    ASSERT_TRUE(waitProcessing(
        [&] {
            int answered = 0;
            for (const char *path : {"/screen/config/app", "/screen/resource-cate/list",
                                     "/screen/resource/list", "/screen/resource-url/list"})
                answered += service.requestCount(QLatin1String(path)) > 0;
            return answered == 4;
        },
        30s));
    processFor(500ms);
    EXPECT_EQ(loginRequired.count(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, QStringLiteral("登录已失效"));
    EXPECT_EQ(messages[0].text, QStringLiteral("登录已失效、请重新登录！"));
    EXPECT_EQ(messages[0].icon, QStringLiteral(":/res/img2/warning.png"));
    EXPECT_TRUE(stored("token").isEmpty());
    EXPECT_TRUE(stored("user_chk").isEmpty());
    EXPECT_TRUE(config.active().isEmpty());
    EXPECT_TRUE(quit.isEmpty());
}

TEST_F(ServiceControllerTest, UnreachableChainShowsTheMessageAndQuits)
{
    const struct {
        const char *path;
        const char *kind;
    } cases[] = {{"/screen/app/login", "500"}, {"/screen/app/status", "drop"},
                 {"/screen/app/main", "404"}};
    signIn(service.login());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        service.fault(QLatin1String(c.path), QLatin1String(c.kind));
        messages.clear();
        quit.clear();
        controller.start();
        ASSERT_TRUE(waitProcessing([&] { return !quit.isEmpty(); }, 30s));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].title, QStringLiteral("错误"));
        EXPECT_EQ(messages[0].text, QStringLiteral("网络连接失败，请检查网络是否正常！"));
        EXPECT_EQ(messages[0].icon, QStringLiteral(":/res/img2/info.png"));
        fetch("POST", service.url(QStringLiteral("/_dev/reset")));
    }
    EXPECT_TRUE(mainReady.isEmpty());
}

TEST_F(ServiceControllerTest, RepliesThatCannotBeUsedShowTheirRowsText)
{
    const struct {
        const char *path;
        const char *kind;
        const char *text;
    } cases[] = {
        {"/screen/app/login", "notjson", "Parser Json Error!"},
        {"/screen/app/login", "notobject", "Packet Error!"},
        {"/screen/app/status", "notobject", "Packet Error."},
        {"/screen/app/main", "code", "错误,code = [7] 套餐已到期"},
        {"/screen/resource/list", "notjson", "服务器错误,Parser Json Error!"},
        {"/screen/resource-cate/list", "notobject", "服务器错误,Packet Error!"},
    };
    signIn(service.login());
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.kind);
        service.fault(QLatin1String(c.path), QLatin1String(c.kind), 7, QStringLiteral("套餐已到期"));
        messages.clear();
        if (QLatin1String(c.path).startsWith(QLatin1String("/screen/app")))
            controller.start();
        else
            controller.requestPanels();
        ASSERT_TRUE(waitProcessing([&] { return !messages.isEmpty(); }, 30s));
        processFor(300ms);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(messages[0].title, QStringLiteral("错误"));
        EXPECT_TRUE(quit.isEmpty());
        EXPECT_TRUE(loginRequired.isEmpty());
        fetch("POST", service.url(QStringLiteral("/_dev/reset")));
    }
}

TEST_F(ServiceControllerTest, PanelsGetTheirListsAndTheFirstFileListIsMarked)
{
    signIn(service.login());
    QSignalSpy themes(&controller, &ServiceController::screenThemesReceived);
    QSignalSpy categories(&controller, &ServiceController::categoriesReceived);
    QSignalSpy files(&controller, &ServiceController::filesReceived);
    QSignalSpy pages(&controller, &ServiceController::webPagesReceived);
    controller.requestPanels();
    ASSERT_TRUE(waitProcessing(
        [&] { return !themes.isEmpty() && !categories.isEmpty() && !files.isEmpty() && !pages.isEmpty(); },
        30s));
    const auto fileList = files[0][0].value<QList<Hx2FileItemInfo>>();
    EXPECT_EQ(fileList.size(), 6);
    EXPECT_TRUE(files[0][1].toBool());
    EXPECT_EQ(themes[0][0].value<QList<ScreenThemeOption>>().size(), 4);

    // Picking a theme goes to the service; a refresh is not the first list.
    controller.setScreenTheme(QStringLiteral("night"));
    controller.refreshServerFiles();
    ASSERT_TRUE(waitProcessing([&] { return files.size() == 2; }, 30s));
    EXPECT_FALSE(files[1][1].toBool());
    ASSERT_TRUE(waitProcessing([&] { return service.requestCount(QStringLiteral("/screen/config/app")) == 2; }, 30s));
    controller.requestPanels();
    ASSERT_TRUE(waitProcessing([&] { return themes.size() == 2; }, 30s));
    const auto options = themes[1][0].value<QList<ScreenThemeOption>>();
    for (const ScreenThemeOption &option : options)
        EXPECT_EQ(option.value, option.key == QLatin1String("night")) << option.key.toStdString();
}

TEST_F(ServiceControllerTest, ScreenThemeFailureOfTheConfigurationEndsTheProgram)
{
    signIn(service.login());
    service.fault(QStringLiteral("/screen/config/app"), QStringLiteral("500"));
    controller.requestPanels();
    ASSERT_TRUE(waitProcessing([&] { return !quit.isEmpty(); }, 30s));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages[0].text, QStringLiteral("请求失败，请检查网络是否正常！"));
}
