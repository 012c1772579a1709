// The start-up chain and the panel requests against the development service.

#include "appinfo.h"
#include "loginrequest.h"
#include "servicecontroller.h"

#include "store/configstore.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/logcapture.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One shown message, as recorded by the fixture's presenter.
struct Message {
    QString title, text, icon;
};

// Each test gets its own development service, a temporary config directory and a controller whose
// presenter records messages instead of showing them.
class ServiceControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.started());
        // The controller builds every URL from this host.
        config.setValue(QStringLiteral("host"), service.url());
        // Sets a ten-second transfer time-out on every request the controller makes.
        controller.setTransferTimeout(10000);
    }

    // A remembered, signed-in demo account.
    void signIn(const QString &token)
    {
        // The demo account becomes both current and active, with a token and a user_chk that later
        // tests check for clearing.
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
    QStringList events; // messages and the connecting state, in order
    // Each message is recorded and also marked in events, so its order against connectingChanged
    // can be checked.
    ServiceController controller{config, [this](const MessageRequest &m) {
                                     messages.append({m.title, m.text, m.icon});
                                     events << QStringLiteral("message");
                                     return true;
                                 }};
    // The spies are connected before any test body runs, so no signal escapes them.
    QSignalSpy mainReady{&controller, &ServiceController::mainReady};
    QSignalSpy loginRequired{&controller, &ServiceController::loginRequired};
    QSignalSpy quit{&controller, &ServiceController::quitRequested};

    // Lets answers still on their way arrive before a check that nothing
    // more came. Nothing marks the last one handled: on a busy machine a
    // late one escapes the check, which never fails for it.
    static void letLateAnswersIn() { processFor(std::chrono::milliseconds(500)); }
};

// True once the controller has answered in any visible way, by a signal or a shown message.
// Passing an empty list leaves messages out of the condition.
bool any(const QSignalSpy &a, const QSignalSpy &b, const QSignalSpy &c, const QList<Message> &m)
{
    return !a.isEmpty() || !b.isEmpty() || !c.isEmpty() || !m.isEmpty();
}

} // namespace

TEST_F(ServiceControllerTest, ValidTokenGoesOnToTheAccountsAppInformation)
{
    // A real token from the service, so the status request answers with code 0.
    signIn(service.login());
    // Clears the service's request record, so requests() holds only the chain that follows.
    fetch("POST", service.url(QStringLiteral("/_dev/reset"))); // keep only what follows
    controller.start();
    ASSERT_TRUE(waitProcessing([&] { return any(mainReady, loginRequired, quit, messages); },
                               kMachineWait));
    EXPECT_EQ(mainReady.count(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(AppInfo::instance().copyright, QStringLiteral("© 2026 Corvane 演示服务"));
    EXPECT_EQ(AppInfo::instance().navbar_list.size(), 1);
    // The chain in order, the last with the token.
    const QJsonArray requests = service.requests();
    // Other requests may follow, but the first three must be the chain in order.
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(requests[0].toObject().value(QStringLiteral("target")).toString(),
              QStringLiteral("/screen/app/login"));
    // The status request carries the token in its query string, so only the start of the target is
    // compared.
    EXPECT_TRUE(requests[1].toObject().value(QStringLiteral("target")).toString().startsWith(
        QStringLiteral("/screen/app/status?token=") + stored("token")));
    // The main request carries the token as a header instead.
    EXPECT_EQ(requests[2].toObject()
                  .value(QStringLiteral("headers"))
                  .toObject()
                  .value(QStringLiteral("token"))
                  .toString(),
              stored("token"));
}

TEST_F(ServiceControllerTest, ConnectingLastsUntilTheChainAnswersEitherWay)
{
    // Records the connecting state in events alongside the messages.
    QObject::connect(&controller, &ServiceController::connectingChanged, [this](bool on) {
        events << (on ? QStringLiteral("connecting") : QStringLiteral("answered"));
    });
    // Each case ends the chain a different way. Failures show their message after "answered",
    // because present() calls settle() first.
    const struct {
        const char *name;
        const char *faultPath;
        const char *kind;
        bool validToken;
        const char *expected;
    } cases[] = {
        {"signed in", nullptr, nullptr, true, "connecting,answered"},
        {"sign-in needed", nullptr, nullptr, false, "connecting,answered"},
        {"unreachable", "/screen/app/status", "500", true, "connecting,answered,message"},
        {"unusable", "/screen/app/main", "notjson", true, "connecting,answered,message"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fetch("POST", service.url(QStringLiteral("/_dev/reset")));
        // A stale token makes status answer nonzero, so that case ends in loginRequired.
        signIn(c.validToken ? service.login() : QStringLiteral("stale"));
        if (c.faultPath)
            service.fault(QLatin1String(c.faultPath), QLatin1String(c.kind));
        events.clear();
        mainReady.clear();
        loginRequired.clear();
        quit.clear();
        controller.start();
        // connectingChanged(true) is emitted within start() itself, before any reply.
        EXPECT_EQ(events, QStringList{QStringLiteral("connecting")}); // at once
        ASSERT_TRUE(
            waitProcessing([&] { return any(mainReady, loginRequired, quit, {}); }, kMachineWait));
        letLateAnswersIn();
        EXPECT_EQ(events.join(QLatin1Char(',')), QLatin1String(c.expected));
    }
}

// An unknown token at status asks for sign-in with no message, and the token, user_chk and active
// account stay as they were.
TEST_F(ServiceControllerTest, UnknownTokenAtStatusAsksForLoginWithoutClearing)
{
    signIn(QStringLiteral("stale"));
    controller.start();
    ASSERT_TRUE(waitProcessing([&] { return any(mainReady, loginRequired, quit, messages); },
                               kMachineWait));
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
    ASSERT_TRUE(waitProcessing([&] { return !mainReady.isEmpty(); }, kMachineWait));
    // Tokens expire only after the chain has succeeded, so only the panel requests see the expiry.
    service.expireTokens();
    controller.requestPanels();
    ASSERT_TRUE(waitProcessing([&] { return !loginRequired.isEmpty(); }, kMachineWait));
    // All four panel requests come back expired: one message, one dialog.
    ASSERT_TRUE(waitProcessing(
        [&] {
            // Counts each path the service has seen at least once; all four must have arrived
            // before the messages are counted.
            int answered = 0;
            for (const char *path : {"/screen/config/app", "/screen/resource-cate/list",
                                     "/screen/resource/list", "/screen/resource-url/list"})
                answered += service.requestCount(QLatin1String(path)) > 0;
            return answered == 4;
        },
        30s));
    letLateAnswersIn();
    // awaitingLogin lets only the first expired reply report; the other three are dropped.
    EXPECT_EQ(loginRequired.count(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, QStringLiteral("登录已失效"));
    EXPECT_EQ(messages[0].text, QStringLiteral("登录已失效、请重新登录！"));
    EXPECT_EQ(messages[0].icon, QStringLiteral(":/res/img2/warning.png"));
    EXPECT_TRUE(stored("token").isEmpty());
    EXPECT_TRUE(stored("user_chk").isEmpty());
    EXPECT_TRUE(config.active().isEmpty());
    // An expired login leads to sign-in, not to quitting.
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
        // The fault stays until the reset at the end of the loop, so only this case's path fails.
        service.fault(QLatin1String(c.path), QLatin1String(c.kind));
        messages.clear();
        quit.clear();
        controller.start();
        ASSERT_TRUE(waitProcessing([&] { return !quit.isEmpty(); }, kMachineWait));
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
    // Without usable app information at start there is no window to show
    // and nobody to sign in: after its message the program ends.
    const struct {
        const char *path;
        const char *kind;
        const char *text;
        bool quits;
    } cases[] = {
        {"/screen/app/login", "notjson", "Parser Json Error!", true},
        {"/screen/app/login", "notobject", "Packet Error!", true},
        {"/screen/app/login", "code", "错误,code = [7] 套餐已到期", true},
        {"/screen/app/status", "notjson", "Parser Json Error!", true},
        {"/screen/app/status", "notobject", "Packet Error.", true},
        {"/screen/app/main", "notobject", "Packet Error!", true},
        {"/screen/app/main", "code", "错误,code = [7] 套餐已到期", true},
        {"/screen/resource/list", "notjson", "服务器错误,Parser Json Error!", false},
        {"/screen/resource-cate/list", "notobject", "服务器错误,Packet Error!", false},
    };
    signIn(service.login());
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.kind);
        // The code 7 and its text are used by the "code" kind to build an error reply.
        service.fault(QLatin1String(c.path), QLatin1String(c.kind), 7, QStringLiteral("套餐已到期"));
        messages.clear();
        quit.clear();
        // Chain paths are reached through start(), list paths through requestPanels().
        if (QLatin1String(c.path).startsWith(QLatin1String("/screen/app")))
            controller.start();
        else
            controller.requestPanels();
        ASSERT_TRUE(waitProcessing([&] { return !messages.isEmpty(); }, kMachineWait));
        letLateAnswersIn();
        // One message even when four panel requests go out, since only the faulted path fails.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(messages[0].title, QStringLiteral("错误"));
        EXPECT_EQ(quit.count(), c.quits ? 1 : 0);
        // None of these replies counts as an expired login.
        EXPECT_TRUE(loginRequired.isEmpty());
        EXPECT_TRUE(mainReady.isEmpty());
        fetch("POST", service.url(QStringLiteral("/_dev/reset")));
    }
}

TEST_F(ServiceControllerTest, ListRequestsFailingAlikeShowOneMessage)
{
    const char *const lists[] = {"/screen/config/app", "/screen/resource-cate/list",
                                 "/screen/resource/list", "/screen/resource-url/list"};
    const struct {
        const char *kind;
        const char *text;
    } cases[] = {
        {"notjson", "服务器错误,Parser Json Error!"},
        {"notobject", "服务器错误,Packet Error!"},
        {"code", "错误,code = [7] 维护中"},
    };
    signIn(service.login());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        fetch("POST", service.url(QStringLiteral("/_dev/reset")));
        // All four lists fail alike, so the shared batch set lets only the first text through.
        for (const char *path : lists)
            service.fault(QLatin1String(path), QLatin1String(c.kind), 7, QStringLiteral("维护中"));
        messages.clear();
        controller.requestPanels();
        ASSERT_TRUE(waitProcessing(
            [&] {
                for (const char *path : lists)
                    if (service.requestCount(QLatin1String(path)) == 0)
                        return false;
                return true;
            },
            30s));
        letLateAnswersIn();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(c.text));
    }
    // The next showing is a new round: its failure is shown again.
    messages.clear();
    controller.refreshServerFiles();
    ASSERT_TRUE(waitProcessing([&] { return !messages.isEmpty(); }, kMachineWait));
    letLateAnswersIn();
    EXPECT_EQ(messages.size(), 1);
    // A failing list reply never ends the program.
    EXPECT_TRUE(quit.isEmpty());
}

TEST_F(ServiceControllerTest, AccountOfAnotherServiceSendsItNoTokenAndSignsInAgain)
{
    // A second development service that plays another host.
    DevService other;
    ASSERT_TRUE(other.started());
    // Signed in at this service through the sign-in, or remembered by an
    // earlier version that did not note the service.
    for (const bool throughSignIn : {true, false}) {
        SCOPED_TRACE(throughSignIn ? "signed in" : "remembered");
        config.setValue(QStringLiteral("host"), service.url());
        if (throughSignIn) {
            LoginRequest login(config);
            QSignalSpy succeeded(&login, &LoginRequest::succeeded);
            login.send(QLatin1String(DevService::demoAccount),
                       QLatin1String(DevService::demoPassword));
            ASSERT_TRUE(waitProcessing([&] { return !succeeded.isEmpty(); }, kMachineWait));
        } else {
            signIn(service.login());
            // The remembered account points at a page of the first service.
            config.setAccountValue(QStringLiteral("url"),
                                   service.url(QStringLiteral("/pages/account.html")));
        }
        const QString tokenOfA = stored("token");
        ASSERT_FALSE(tokenOfA.isEmpty());

        // From here on, the controller talks to the other service.
        config.setValue(QStringLiteral("host"), other.url()); // as "-c" does
        fetch("POST", other.url(QStringLiteral("/_dev/reset")));
        loginRequired.clear();
        controller.start();
        ASSERT_TRUE(waitProcessing([&] { return any(mainReady, loginRequired, quit, messages); },
                                   kMachineWait));
        letLateAnswersIn();
        // The other service must ask for sign-in without a message.
        EXPECT_EQ(loginRequired.count(), 1);
        EXPECT_TRUE(mainReady.isEmpty());
        EXPECT_TRUE(messages.isEmpty());
        const QJsonArray received = other.requests();
        EXPECT_GE(received.size(), 1);
        // Each recorded request, serialised whole, must not contain the first token anywhere.
        for (const QJsonValue &request : received) {
            const QByteArray seen = QJsonDocument(request.toObject()).toJson();
            EXPECT_FALSE(seen.contains(tokenOfA.toUtf8())) << seen.constData();
        }
        // Nor is its page or shop logo used here.
        AccountInfo info;
        // Under the other host the account reads with no token or page, and the logo falls back to
        // the built-in icon.
        config.loadAccountInfo(info);
        EXPECT_TRUE(info.token.isEmpty());
        EXPECT_TRUE(info.url.isEmpty());
        EXPECT_EQ(info.shop_logo, QStringLiteral(":/res/img/user-icon.png"));
        // Back at its own service the account is signed in as before.
        config.setValue(QStringLiteral("host"), service.url());
        // Pointing the host back at the first service gives its token again.
        EXPECT_EQ(config.accountToken(), tokenOfA);
        // Removed so that the next pass starts without the account.
        config.removeAccount(QLatin1String(DevService::demoAccount));
    }
}

TEST_F(ServiceControllerTest, FailuresGoToTheLogWithTheirAddress)
{
    // The first two kinds log as failed requests with method and URL; the other two log through
    // logUnusable() with their path.
    const struct {
        const char *kind;
        int level;
        const char *text;
    } cases[] = {
        {"500", LOG_WARNING, "Request failed: GET http://127.0.0.1:%1/screen/resource/list"},
        {"drop", LOG_WARNING, "Request failed: GET http://127.0.0.1:%1/screen/resource/list"},
        {"notjson", LOG_WARNING, "parser json error! /screen/resource/list"},
        {"code", LOG_WARNING, "/screen/resource/list: 错误,code = [7] 维护中"},
    };
    signIn(service.login());
    // The port is the text after the last colon of the service URL.
    const QString port = service.url().section(QLatin1Char(':'), -1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        LogCapture log;
        fetch("POST", service.url(QStringLiteral("/_dev/reset")));
        service.fault(QStringLiteral("/screen/resource/list"), QLatin1String(c.kind), 7,
                      QStringLiteral("维护中"));
        QSignalSpy files(&controller, &ServiceController::filesReceived);
        controller.refreshServerFiles();
        const std::string expected = QString::fromUtf8(c.text).arg(port).toStdString();
        // EXPECT rather than ASSERT, so the loop still goes on to the other kinds.
        EXPECT_TRUE(waitProcessing([&] { return log.contains(c.level, expected); }, kMachineWait))
            << expected;
        // A failing file list emits no filesReceived.
        EXPECT_TRUE(files.isEmpty());
    }
}

TEST_F(ServiceControllerTest, TheLogNeverShowsTheToken)
{
    const QString token = service.login();
    signIn(token);
    // A 404 at status ends the chain after the token has been sent in the status query string.
    service.fault(QStringLiteral("/screen/app/status"), QStringLiteral("404"));
    LogCapture log;
    controller.start();
    ASSERT_TRUE(waitProcessing([&] { return !quit.isEmpty(); }, kMachineWait));
    // The line names the status URL, while the token from its query string must appear nowhere in
    // the log.
    EXPECT_TRUE(log.contains(LOG_WARNING, "Request failed: GET " +
                                              service.url(QStringLiteral("/screen/app/status")).toStdString()));
    EXPECT_FALSE(log.contains(token.toStdString()));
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
    // The development service serves six files and four themes.
    EXPECT_EQ(fileList.size(), 6);
    EXPECT_TRUE(files[0][1].toBool());
    EXPECT_EQ(themes[0][0].value<QList<ScreenThemeOption>>().size(), 4);

    // Picking a theme goes to the service; a refresh is not the first list.
    controller.setScreenTheme(QStringLiteral("night"));
    controller.refreshServerFiles();
    ASSERT_TRUE(waitProcessing([&] { return files.size() == 2; }, kMachineWait));
    // A refresh is not the first file list.
    EXPECT_FALSE(files[1][1].toBool());
    // The theme post is the second request to this path; waiting for it makes sure the service
    // holds the choice before the panels are asked again.
    ASSERT_TRUE(waitProcessing(
        [&] { return service.requestCount(QStringLiteral("/screen/config/app")) == 2; },
        kMachineWait));
    controller.requestPanels();
    ASSERT_TRUE(waitProcessing([&] { return themes.size() == 2; }, kMachineWait));
    const auto options = themes[1][0].value<QList<ScreenThemeOption>>();
    // Exactly the chosen key reads true in the new list.
    for (const ScreenThemeOption &option : options)
        EXPECT_EQ(option.value, option.key == QLatin1String("night")) << option.key.toStdString();
}

TEST_F(ServiceControllerTest, ScreenThemeFailureOfTheConfigurationEndsTheProgram)
{
    signIn(service.login());
    // A transport failure of the themes request is the one panel failure that ends the program.
    service.fault(QStringLiteral("/screen/config/app"), QStringLiteral("500"));
    controller.requestPanels();
    ASSERT_TRUE(waitProcessing([&] { return !quit.isEmpty(); }, kMachineWait));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages[0].text, QStringLiteral("请求失败，请检查网络是否正常！"));
}
