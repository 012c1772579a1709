// The request objects against the development service.

#include "httphandler.h"
#include "httpmultihandler.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/logcapture.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"

#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Collects every success and failed answer a handler emits, in arrival order, so a test can check
// that one request produced exactly one answer and of which kind.
struct Outcome {
    QStringList successes;
    QStringList failures;
};

// Serves both HttpHandler and HttpMultiHandler, since each declares success and failed with one
// QString argument; the lambdas capture outcome by reference, so outcome must outlive the
// connections it is given to.
template <typename Handler>
void watch(Handler *handler, Outcome &outcome)
{
    QObject::connect(handler, &Handler::success,
                     [&outcome](const QString &content) { outcome.successes << content; });
    QObject::connect(handler, &Handler::failed,
                     [&outcome](const QString &error) { outcome.failures << error; });
}

// True once at least count answers of either kind have arrived; waitProcessing polls it while the
// event loop runs, and that loop is what delivers the replies.
bool answered(const Outcome &o, int count)
{
    return o.successes.size() + o.failures.size() >= count;
}

// The development service's record of the last request it received, or an empty object when there
// is none, so the lookups below then give empty strings instead of crashing.
QJsonObject lastRequest(DevService &service)
{
    const QJsonArray all = service.requests();
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

class HttpHandlerTest : public ::testing::Test {
protected:
    // Every test here talks to the development service; a fixture whose service did not start
    // stops at once instead of waiting out each request.
    void SetUp() override { ASSERT_TRUE(service.started()); }

    // A handler owned by the test whose answers land in outcome.
    template <typename Handler = HttpHandler>
    Handler *watched()
    {
        // Parented to owner, so every handler a test makes is deleted with the fixture and needs
        // no explicit cleanup.
        auto *handler = new Handler(&owner);
        watch(handler, outcome);
        return handler;
    }

    DevService service;
    QObject owner;
    Outcome outcome;
};

} // namespace

TEST_F(HttpHandlerTest, HeadersStayAndStatusErrorsFail)
{
    HttpHandler *handler = watched();

    handler->setRawHeader(QStringLiteral("token"), QStringLiteral("abc"));
    handler->get(service.url(QStringLiteral("/screen/app/login")));
    ASSERT_TRUE(waitProcessing([&] { return answered(outcome, 1); }, kMachineWait));
    // The token set before the first request is still sent with the second.
    handler->get(service.url(QStringLiteral("/screen/resource/list")));
    ASSERT_TRUE(waitProcessing([&] { return answered(outcome, 2); }, kMachineWait));
    // After two answers the last record is the second request, so a token found here shows raw
    // headers survive from one get to the next; prepare sets only the version, the URL and the
    // redirect policy.
    const QJsonObject headers = lastRequest(service).value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("token")).toString(), QStringLiteral("abc"));
    EXPECT_EQ(headers.value(QStringLiteral("version")).toString(), QStringLiteral("2.2.0"));
    EXPECT_EQ(headers.value(QStringLiteral("content-type")).toString(),
              QStringLiteral("application/json"));
    EXPECT_EQ(outcome.successes.size(), 2);

    // 404 and 500 are expected to fail, while an empty body and an HTML body both succeed, because
    // HttpHandler hands any body through unparsed and leaves its meaning to ReplyEnvelope.
    const struct {
        const char *kind;
        bool success;
        const char *content;
    } cases[] = {{"404", false, ""}, {"500", false, ""}, {"empty", true, ""},
                 {"notjson", true, "<html>maintenance</html>"}};
    for (const auto &c : cases) {
        const QString path = QStringLiteral("/fault/") + QLatin1String(c.kind);
        service.fault(path, QLatin1String(c.kind));
        // A fresh handler and Outcome per case, so a late answer from one case cannot be counted
        // in another.
        Outcome one;
        auto *h = new HttpHandler(&owner);
        watch(h, one);
        h->get(service.url(path));
        ASSERT_TRUE(waitProcessing([&] { return answered(one, 1); }, kMachineWait)) << c.kind;
        processFor(50ms); // a second report would come at once; a late one escapes
        EXPECT_EQ(one.successes.size() + one.failures.size(), 1) << c.kind; // exactly one
        EXPECT_EQ(one.successes.size() == 1, c.success) << c.kind;
        if (c.success)
            EXPECT_EQ(one.successes.value(0), QLatin1String(c.content)) << c.kind;
    }
}

// The body holds characters a form encoder would change (a space, "%", an extra "&", non-ASCII);
// the service records the body as Base64, which is decoded and compared byte for byte with the
// UTF-8 of the string as posted.
TEST_F(HttpHandlerTest, FormBodyIsSentAsItStands)
{
    HttpHandler *handler = watched();
    const QString body = QStringLiteral("phone=138&password=a&b=c 密码%");
    handler->post(service.url(QStringLiteral("/screen/public/login")), body);
    ASSERT_TRUE(waitProcessing([&] { return answered(outcome, 1); }, kMachineWait));
    const QJsonObject request = lastRequest(service);
    EXPECT_EQ(QByteArray::fromBase64(request.value(QStringLiteral("body")).toString().toLatin1()),
              body.toUtf8());
    EXPECT_EQ(request.value(QStringLiteral("headers"))
                  .toObject()
                  .value(QStringLiteral("content-type"))
                  .toString(),
              QStringLiteral("application/x-www-form-urlencoded"));
}

TEST_F(HttpHandlerTest, TricklingServiceIsCutOffAtTheLimit)
{
    // A byte every 200 ms keeps the line busy; the limit is on the whole
    // request. Both verbs, and the failure with its address in the log.
    service.fault(QStringLiteral("/screen/app/login"), QStringLiteral("trickle"), 0, {}, 200);
    LogCapture log;
    HttpHandler *handler = watched();
    // A 1500 ms limit against a byte every 200 ms: about seven bytes arrive before the abort, so a
    // limit on idle time alone would never fire.
    handler->setTransferTimeout(1500);
    handler->get(service.url(QStringLiteral("/screen/app/login")));
    // Both requests run at once on one handler; limit gives each reply its own timer and finish
    // answers each separately, so two answers are awaited.
    handler->post(service.url(QStringLiteral("/screen/app/login")), QStringLiteral("a=b"));
    ASSERT_TRUE(waitProcessing([&] { return answered(outcome, 2); }, kMachineWait));
    ASSERT_EQ(outcome.failures.size(), 2);
    // finish reports the abort's OperationCanceledError as "Network request timed out" rather than
    // the network layer's cancel text.
    EXPECT_TRUE(outcome.failures[0].contains(QLatin1String("timed out")))
        << outcome.failures[0].toStdString();
    // This URL has no query, so the logged address, which has its query removed, equals it.
    const std::string address = service.url(QStringLiteral("/screen/app/login")).toStdString();
    EXPECT_TRUE(log.contains(LOG_WARNING, "Request failed: GET " + address));
    EXPECT_TRUE(log.contains(LOG_WARNING, "Request failed: POST " + address));
}

TEST_F(HttpHandlerTest, SilentServiceTimesOut)
{
    // The service holds its answer for 5000 ms, ten times the 500 ms limit, so only the deadline
    // can end the request.
    service.fault(QStringLiteral("/screen/app/login"), QStringLiteral("delay"), 0, {}, 5000);
    HttpHandler *handler = watched();
    handler->setTransferTimeout(500);
    handler->get(service.url(QStringLiteral("/screen/app/login")));
    ASSERT_TRUE(waitProcessing([&] { return answered(outcome, 1); }, kMachineWait));
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures[0].contains(QLatin1String("timed out")))
        << outcome.failures[0].toStdString();
}

TEST_F(HttpHandlerTest, MultipartPartsArriveNamed)
{
    auto *handler = watched<HttpMultiHandler>();
    // The token comes from a real sign-in at the service, and the text parts carry non-ASCII
    // characters and a newline to check they arrive intact.
    handler->setRawHeader(QStringLiteral("token"), service.login());
    handler->addTextPart(QStringLiteral("name"), QStringLiteral("张三"));
    handler->addTextPart(QStringLiteral("phone"), QStringLiteral("13900000000"));
    handler->addTextPart(QStringLiteral("content"), QStringLiteral("投屏有黑边\n第二行"));
    handler->postMultipart(service.url(QStringLiteral("/screen/feedback")));
    ASSERT_TRUE(waitProcessing([&] { return answered(outcome, 1); }, kMachineWait));
    ASSERT_EQ(outcome.successes.size(), 1) << outcome.failures.value(0).toStdString();
    // The service's stored feedback posts; exactly one entry shows the single multipart post
    // arrived once and was parsed by field name.
    const QJsonArray feedback = service.feedback();
    ASSERT_EQ(feedback.size(), 1);
    const QJsonObject fields = feedback[0].toObject();
    EXPECT_EQ(fields.value(QStringLiteral("name")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(fields.value(QStringLiteral("content")).toString(),
              QStringLiteral("投屏有黑边\n第二行"));
}
