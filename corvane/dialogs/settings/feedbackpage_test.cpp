// The feedback page against the development service: the form's checks, what
// the service receives, and what the operator sees for each kind of answer.

#include "feedbackpage.h"

#include "base/userpaths.h"
#include "store/configstore.h"
#include "uikit/hxtoast.h"
#include "uikit/resources.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Fixture for the feedback page tests. It points the store at a fresh development service, makes
// the demo account current with a real token from service.login(), and builds a plain window
// holding the six widgets the page needs. Presenter messages are recorded as "title|text".
class FeedbackPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uikit::initResources();
        ASSERT_TRUE(service.started());
        ConfigStore &config = ConfigStore::instance();
        config.setValue(QStringLiteral("host"), service.url());
        config.setCurrentAccount(QLatin1String(DevService::demoAccount));
        token = service.login();
        config.setAccountValue(QStringLiteral("token"), token);

        auto *layout = new QVBoxLayout(&window);
        // Each widget is created and stored in `widgets` inside the initializer list. The layout
        // then reparents every widget into `window`, which owns and deletes them.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 widgets.userName = new QLineEdit, widgets.contact = new QLineEdit,
                 widgets.content = new QTextEdit,
                 widgets.logCheckBox = new QCheckBox(QStringLiteral("是否提交日志")),
                 widgets.showLogButton = new QPushButton(QStringLiteral("查看日志")),
                 widgets.submitFeedbackButton = new QPushButton(QStringLiteral("提交反馈"))})
            layout->addWidget(w);
        window.show();

        PanelContext context;
        context.window = &window;
        context.store = &config;
        // The presenter always returns true and only records the message, so nothing blocks the
        // test.
        context.presenter = [this](const MessageRequest &m) {
            messages << m.title + QLatin1Char('|') + m.text;
            return true;
        };
        // `page` is declared after `window`, so it is destroyed first, while the widgets it points
        // to still exist.
        page = std::make_unique<FeedbackPage>(widgets, context, nullptr);
        page->setTransferTimeout(10000);
    }

    void fill(const QString &name, const QString &contact, const QString &content)
    {
        widgets.userName->setText(name);
        widgets.contact->setText(contact);
        widgets.content->setPlainText(content);
    }

    // Clicks "提交反馈" and waits until the operator is told something.
    void submit()
    {
        // Counts recorded messages and visible toasts before the click; any new one ends the wait.
        // The ASSERT inside this helper ends only the helper, not the calling test.
        const int before = messages.size() + toasts().size();
        widgets.submitFeedbackButton->click();
        ASSERT_TRUE(waitProcessing([&] { return messages.size() + toasts().size() > before; },
                                   kMachineWait));
    }

    static QStringList toasts()
    {
        // Collects the text of every visible HxToast window, read from its child label named
        // "toastLabel".
        QStringList texts;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *toast = qobject_cast<HxToast *>(w))
                if (toast->isVisible())
                    texts << toast->findChild<QLabel *>(QStringLiteral("toastLabel"))->text();
        return texts;
    }

    static QString logDirectory()
    {
        return QString::fromStdString(userpaths::configPath(userpaths::logsDir));
    }

    TempHome home; // first: the store and the logs live in it
    DevService service;
    QString token;
    QWidget window;
    FeedbackPage::Widgets widgets{};
    std::unique_ptr<FeedbackPage> page;
    QStringList messages;
};

} // namespace

TEST_F(FeedbackPageTest, AnIncompleteFormNamesTheFirstMissingFieldAndSendsNothing)
{
    // Fields holding only spaces, tabs or newlines count as missing. The fields are checked in the
    // order name, contact, content, and the toast names the first one missing.
    struct Case {
        const char *name, *contact, *content, *toast;
    } cases[] = {
        {"", "", "", "请输入用户名!"},
        {"   ", "13900000000", "黑屏", "请输入用户名!"},
        {"张三", "", "黑屏", "请输入联系方式!"},
        {"张三", "\t ", "", "请输入联系方式!"},
        {"张三", "13900000000", "", "请输入反馈内容!"},
        {"张三", "13900000000", " \n\n ", "请输入反馈内容!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.contact + "/" + c.content);
        // Toasts left from the previous case are deleted, so toasts() shows only the one this case
        // produced.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<HxToast *>(w))
                delete w;
        fill(QString::fromUtf8(c.name), QString::fromUtf8(c.contact), QString::fromUtf8(c.content));
        submit();
        EXPECT_EQ(toasts(), QStringList{QString::fromUtf8(c.toast)});
        EXPECT_TRUE(messages.isEmpty());
    }
    // No case may send anything to the service.
    EXPECT_EQ(service.requestCount(QStringLiteral("/screen/feedback")), 0);
}

TEST_F(FeedbackPageTest, TheServiceGetsTheFieldsTheTokenAndWhenAskedTheCurrentLog)
{
    // An older log, a note that is no log, and the current run's log, which
    // holds bytes that are not UTF-8 text.
    ASSERT_TRUE(QDir().mkpath(logDirectory()));
    // Besides the log expected as the attachment, the folder holds an older log and a file that is
    // not a log.
    for (const char *other : {"2026-01-02_08-00-00.txt", "notes.txt"})
        writeTextFile(QDir(logDirectory()).filePath(QLatin1String(other)).toStdString(), "other\n");
    // The explicit length makes the array keep the embedded zero byte instead of stopping at it,
    // so the attachment must be sent as raw bytes.
    const QByteArray current = QByteArray("info: [HX2] 启动\r\n\xff\xfe raw\x00 end\n", 28);
    QFile log(QDir(logDirectory()).filePath(QStringLiteral("2026-12-13_09-30-00.txt")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(current);
    log.close();

    fill(QStringLiteral("张三"), QStringLiteral("13900000000"), QStringLiteral("投屏有黑边\n第二行 & a=b"));
    // The first submission asks for the log; after it succeeds the form and the checkbox are
    // reset.
    widgets.logCheckBox->setChecked(true);
    submit();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(toasts().contains(QStringLiteral("提交成功!")));
    // Sent: the form is emptied for the next one.
    EXPECT_TRUE(widgets.userName->text().isEmpty());
    EXPECT_TRUE(widgets.contact->text().isEmpty());
    EXPECT_TRUE(widgets.content->toPlainText().isEmpty());
    EXPECT_FALSE(widgets.logCheckBox->isChecked());

    // The same again without the log.
    fill(QStringLiteral("李四"), QStringLiteral("li@example.com"), QStringLiteral("没有声音"));
    submit();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char(',')).toStdString();

    // The service records each accepted feedback as a JSON object, with the attached file's name
    // and its bytes Base64-encoded under "data".
    const QJsonArray feedback = service.feedback();
    ASSERT_EQ(feedback.size(), 2);
    const QJsonObject first = feedback[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(first.value(QStringLiteral("phone")).toString(), QStringLiteral("13900000000"));
    EXPECT_EQ(first.value(QStringLiteral("content")).toString(), QStringLiteral("投屏有黑边\n第二行 & a=b"));
    const QJsonObject attached = first.value(QStringLiteral("log")).toObject();
    EXPECT_EQ(attached.value(QStringLiteral("filename")).toString(), QStringLiteral("2026-12-13_09-30-00.txt"));
    EXPECT_EQ(QByteArray::fromBase64(attached.value(QStringLiteral("data")).toString().toLatin1()), current);
    const QJsonObject second = feedback[1].toObject();
    EXPECT_EQ(second.value(QStringLiteral("name")).toString(), QStringLiteral("李四"));
    // The second submission was made with the checkbox cleared, so it carries no log part.
    EXPECT_FALSE(second.contains(QStringLiteral("log")));

    int withToken = 0;
    // Both requests to the feedback endpoint must carry the token from SetUp in the "token"
    // header.
    for (const QJsonValue &request : service.requests()) {
        const QJsonObject r = request.toObject();
        if (r.value(QStringLiteral("target")).toString() == QLatin1String("/screen/feedback")) {
            EXPECT_EQ(r.value(QStringLiteral("headers")).toObject().value(QStringLiteral("token")).toString(), token);
            ++withToken;
        }
    }
    EXPECT_EQ(withToken, 2);
}

TEST_F(FeedbackPageTest, AnswersThatAreNotAcceptedAreShownAndTheFormIsKept)
{
    // Each kind makes the service answer badly in its own way, paired with the exact error text
    // the operator must see.
    struct Case {
        const char *kind;
        int code;
        const char *text;
    } cases[] = {
        {"notjson", 0, "服务器错误,Parser Json Error!"},
        {"empty", 0, "服务器错误,Parser Json Error!"},
        {"notobject", 0, "服务器错误,Packet Error!"},
        {"code", 2001, "服务器错误,code = [2001]!"},
        {"drop", 0, "请求失败，请检查网络是否正常!"},
        {"500", 0, "请求失败，请检查网络是否正常!"},
        {"expired", 0, "服务器错误,code = [1000]!"},
    };
    fill(QStringLiteral("张三"), QStringLiteral("13900000000"), QStringLiteral("黑屏"));
    widgets.logCheckBox->setChecked(true);
    // The same filled form is used for every case, since a failure keeps the texts and the
    // checkbox for the next try.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // For "expired" the service answers normally but the token is no longer valid, which comes
        // back as code 1000.
        const bool expired = QLatin1String(c.kind) == QLatin1String("expired");
        // "none" is no fault: the service answers as it would.
        service.fault(QStringLiteral("/screen/feedback"),
                      expired ? QStringLiteral("none") : QString::fromLatin1(c.kind), c.code,
                      QStringLiteral("套餐已到期"));
        if (expired)
            service.expireTokens();
        messages.clear();
        submit();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Error|") + QString::fromUtf8(c.text)});
        EXPECT_FALSE(toasts().contains(QStringLiteral("提交成功!")));
        // The operator can try again with what was typed.
        EXPECT_EQ(widgets.userName->text(), QStringLiteral("张三"));
        EXPECT_EQ(widgets.contact->text(), QStringLiteral("13900000000"));
        EXPECT_EQ(widgets.content->toPlainText(), QStringLiteral("黑屏"));
        EXPECT_TRUE(widgets.logCheckBox->isChecked());
        EXPECT_TRUE(widgets.submitFeedbackButton->isEnabled());
    }
}

TEST_F(FeedbackPageTest, ClicksWhileAFeedbackIsUnderWaySendNothingMore)
{
    // The service holds the answer for 1500 ms, long enough for a second click while the first
    // request is still pending.
    service.fault(QStringLiteral("/screen/feedback"), QStringLiteral("delay"), 0, {}, 1500);
    fill(QStringLiteral("张三"), QStringLiteral("13900000000"), QStringLiteral("黑屏"));
    widgets.submitFeedbackButton->click();
    EXPECT_TRUE(
        waitProcessing([&] { return !widgets.submitFeedbackButton->isEnabled(); }, kMachineWait));
    // The button is disabled by now, so this click sends nothing; the service must have received
    // exactly one feedback.
    widgets.submitFeedbackButton->click();
    ASSERT_TRUE(waitProcessing([&] { return toasts().contains(QStringLiteral("提交成功!")); },
                               kMachineWait));
    EXPECT_TRUE(widgets.submitFeedbackButton->isEnabled());
    EXPECT_EQ(service.feedback().size(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FeedbackPageTest, ShowLogOpensTheLogFolderInTheFileBrowser)
{
    const QString bin = home.path() + QStringLiteral("/bin");
    const QString opened = home.path() + QStringLiteral("/opened.txt");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QByteArray path = qgetenv("PATH");

    // Without any program to open folders with, the operator is told where
    // the logs are.
    qputenv("PATH", bin.toLocal8Bit());
    widgets.showLogButton->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("提示|无法打开日志文件夹，日志保存在：\n") + logDirectory()});
    messages.clear();

    // The desktop's opener is a script that notes what it was asked to open.
    writeTextFile((bin + QStringLiteral("/xdg-open")).toStdString(),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + opened.toStdString() + ".part'\n"
                  "mv '" + opened.toStdString() + ".part' '" + opened.toStdString() + "'\n");
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder with the script goes first in PATH only for this click; the original PATH is
    // restored right after, so later tests see it unchanged.
    qputenv("PATH", (bin + QLatin1Char(':')).toLocal8Bit() + path);
    widgets.showLogButton->click();
    qputenv("PATH", path);
    ASSERT_TRUE(waitProcessing([&] { return QFile::exists(opened); }, kMachineWait));
    const QString target = QString::fromStdString(readTextFile(opened.toStdString())).trimmed();
    // The opener received a file URL; turned back into a local path, it must be the log folder.
    EXPECT_EQ(QUrl(target).toLocalFile(), logDirectory()) << target.toStdString();
    // The folder exists even before the first log was written.
    EXPECT_TRUE(QDir(logDirectory()).exists());
    EXPECT_TRUE(messages.isEmpty());
}
