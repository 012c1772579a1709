// The login dialog against the development service.

#include "hxlogindialog.h"
#include "loginrules.h"
#include "useritemdelegate.h"

#include "service/appinfo.h"
#include "service/loginrequest.h"
#include "store/configstore.h"
#include "store/passwordtext.h"
#include "uikit/resources.h"
#include "uikit/stylesheets.h"
#include "uikit/themestore.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"
#include "testsupport/testhttpserver.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

// Fixture for the login dialog tests. Each test gets a temporary home holding the config store and
// a running development service whose URL is stored as the host. Helpers open the dialog with its
// message boxes captured into `messages` instead of shown.
class LoginDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uikit::initResources();
        // An ASSERT in SetUp stops the test when the development service failed to start, so no
        // test runs against a missing host.
        ASSERT_TRUE(service.started());
        // The host is written before any dialog exists. AccountOfAnotherServiceShowsItsNameOnly
        // shows that the host set when the dialog opens decides how much of a remembered account
        // it shows.
        config().setValue(QStringLiteral("host"), service.url());
    }

    // The store is a process-wide instance whose files live under the TempHome, which is why
    // `home` is the first member and is built before anything uses the store.
    static ConfigStore &config() { return ConfigStore::instance(); }

    // A remembered account as an earlier sign-in left it.
    void remember(const QString &account, const QString &password, const QString &shop)
    {
        // The setAccountValue calls below write under the current account, so it has to be
        // switched first; each call to remember therefore fills exactly one account.
        config().setCurrentAccount(account);
        // The password is stored only in encoded form under "user_chk"; the tests expect the
        // dialog's password field to show the decoded text.
        config().setAccountValue(QStringLiteral("user_chk"), passwordtext::encode(password));
        config().setAccountValue(QStringLiteral("shop_name"), shop);
        // The "t-" + account token lets RefusedLoginsShowTheServicesTextAndStoreNothing prove that
        // a refused login left the stored token as it was.
        config().setAccountValue(QStringLiteral("token"), QStringLiteral("t-") + account);
    }

    // The dialog has no parent and each test deletes it itself. The presenter records every
    // message as "title|text" and returns `answer`, which stands in for the user's reply to
    // confirmations such as forgetAccount's.
    HxLoginDialog *open()
    {
        // `dialog` is a QPointer, so it reads as null once the dialog has been deleted instead of
        // dangling.
        dialog = new HxLoginDialog(config(), nullptr);
        dialog->setMessagePresenter([this](const MessageRequest &m) {
            messages << m.title + QLatin1Char('|') + m.text;
            return answer;
        });
        // Caps each transfer at 10000 ms, so a request that never answers ends in a failure
        // message well before the test harness gives up.
        dialog->setTransferTimeout(10000);
        return dialog;
    }

    template <typename T>
    T *child(const char *name)
    {
        // Looks a widget up by object name; the result is null when no child has that name, and
        // callers use it without checking.
        return dialog->findChild<T *>(QLatin1String(name));
    }

    // setEditText puts the account into the editable combo box without it having to be one of the
    // items. `agreed` defaults to true, so most tests get past the agreement check.
    void typeIn(const QString &account, const QString &password, bool agreed = true)
    {
        child<QComboBox>("userNameCombox")->setEditText(account);
        child<QLineEdit>("passwordEdit")->setText(password);
        child<QCheckBox>("checkBox")->setChecked(agreed);
    }

    bool loginAnswered(QSignalSpy &success)
    {
        // A login ends either in a loginSuccess signal or in a message through the presenter; the
        // wait stops at the first of the two and returns false if neither came within
        // kMachineWait.
        return waitProcessing([&] { return !success.isEmpty() || !messages.isEmpty(); },
                              kMachineWait);
    }

    TempHome home; // first: the store lives in it
    DevService service;
    QPointer<HxLoginDialog> dialog;
    // Messages in the order shown, each as title, '|' and text, so a test can check both parts
    // with one string.
    QStringList messages;
    // The presenter's return value: false declines confirmations such as forgetting an account.
    bool answer = true;
};

} // namespace

TEST_F(LoginDialogTest, WithoutAccountsTheFormIsEmpty)
{
    open();
    // No remembered accounts means an empty combo box, an empty password field and the fallback
    // text that shopNameText gives for an account without a shop. The icon label is rounded with a
    // 60px radius.
    EXPECT_EQ(child<QComboBox>("userNameCombox")->count(), 0);
    EXPECT_TRUE(child<QLineEdit>("passwordEdit")->text().isEmpty());
    EXPECT_EQ(child<QLabel>("shopNameLabel")->text(), QStringLiteral("请先登录"));
    EXPECT_TRUE(child<QLabel>("userIconLabel")->styleSheet().contains(QLatin1String("border-radius:60px")));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("登录"));
    delete dialog;
}

TEST_F(LoginDialogTest, ActiveAccountThatIsGoneFallsBackToTheFirst)
{
    // The password holds '&' to show that the encode/decode round trip keeps it intact. The second
    // account has no shop name, so selecting it must bring the fallback text back.
    remember(QStringLiteral("13900000001"), QStringLiteral("pass&word"), QStringLiteral("一号店"));
    remember(QStringLiteral("13900000002"), QStringLiteral("other"), QString());
    // 13900000009 is not among the remembered accounts, so accountToShow falls back to the first
    // one, 13900000001.
    config().setActive(QStringLiteral("13900000009"));
    open();
    EXPECT_EQ(child<QComboBox>("userNameCombox")->currentText(), QStringLiteral("13900000001"));
    EXPECT_EQ(child<QLineEdit>("passwordEdit")->text(), QStringLiteral("pass&word"));
    EXPECT_EQ(child<QLabel>("shopNameLabel")->text(), QStringLiteral("一号店"));
    // Choosing the other one fills its password.
    child<QComboBox>("userNameCombox")->setCurrentIndex(1);
    // Switching the combo box to index 1 fills the password and shop label from that account; its
    // empty shop name gives the fallback text.
    EXPECT_EQ(child<QLineEdit>("passwordEdit")->text(), QStringLiteral("other"));
    EXPECT_EQ(child<QLabel>("shopNameLabel")->text(), QStringLiteral("请先登录"));
    delete dialog;
}

TEST_F(LoginDialogTest, UncheckedAgreementIsTheOnlyComplaint)
{
    // The agreement is checked before the fields: with it unchecked and both fields empty, only
    // the agreement message appears. After agreeing with an empty account, the fields-missing
    // message follows.
    open();
    typeIn(QString(), QString(), false);
    dialog->attemptLogin();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("服务协议确认|")));
    typeIn(QString(), QStringLiteral("x"));
    dialog->attemptLogin();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("信息不完整|")));
    // Neither rejected attempt may reach the login endpoint.
    EXPECT_EQ(service.requestCount(QStringLiteral("/screen/public/login")), 0);
    delete dialog;
}

TEST_F(LoginDialogTest, RefusedLoginsShowTheServicesTextAndStoreNothing)
{
    remember(QLatin1String(DevService::demoAccount), QStringLiteral("old"), QString());
    // The service answers the login with code 1000 and this text; the dialog must show the
    // service's own text rather than a generic one.
    service.fault(QStringLiteral("/screen/public/login"), QStringLiteral("code"), 1000,
                  QStringLiteral("账号已在别处登录"));
    open();
    QSignalSpy success(dialog.data(), &HxLoginDialog::loginSuccess);
    typeIn(QLatin1String(DevService::demoAccount), QStringLiteral("a&b=c"));
    dialog->attemptLogin();
    // This is checked right after attemptLogin returns, before the event loop has run, so the
    // button has to be disabled synchronously when the request starts.
    EXPECT_FALSE(child<QPushButton>("loginButton")->isEnabled()); // while it is under way
    ASSERT_TRUE(loginAnswered(success));
    EXPECT_EQ(messages, QStringList{QStringLiteral("错误|账号已在别处登录")});
    EXPECT_TRUE(success.isEmpty());
    EXPECT_TRUE(child<QPushButton>("loginButton")->isEnabled());
    // The password went out as typed; nothing was cleared.
    const QJsonArray requests = service.requests();
    // The development service records request bodies Base64-encoded. Decoding the last one shows
    // that '&' and '=' in the password were sent without percent-encoding.
    EXPECT_EQ(QByteArray::fromBase64(requests.last().toObject().value(QStringLiteral("body")).toString().toLatin1()),
              QByteArray("phone=13800000000&password=a&b=c"));
    // A refused login changes neither the stored token nor the stored password of the remembered
    // account.
    EXPECT_EQ(config().accountValueOf(QLatin1String(DevService::demoAccount), QStringLiteral("token")),
              QStringLiteral("t-13800000000"));
    EXPECT_EQ(passwordtext::decode(config().passwordOf(QLatin1String(DevService::demoAccount))),
              QStringLiteral("old"));
    delete dialog;
}

TEST_F(LoginDialogTest, SuccessStoresTheAccountAndSignals)
{
    open();
    QSignalSpy success(dialog.data(), &HxLoginDialog::loginSuccess);
    typeIn(QLatin1String(DevService::demoAccount), QLatin1String(DevService::demoPassword));
    dialog->attemptLogin();
    ASSERT_TRUE(loginAnswered(success));
    // On failure, the captured messages are printed to explain why no success signal came.
    ASSERT_EQ(success.count(), 1) << messages.join(QLatin1Char('\n')).toStdString();
    const QString account = QLatin1String(DevService::demoAccount);
    EXPECT_EQ(config().active(), account);
    EXPECT_EQ(config().currentAccount(), account);
    // passwordOf returns the stored, encoded form, which is why the comparison is against encoded
    // text and not the demo password.
    EXPECT_EQ(config().passwordOf(account), QStringLiteral("Y29wwwPwRC9nOE1t")); // Base64
    EXPECT_EQ(config().accountValueOf(account, QStringLiteral("shop_id")), QStringLiteral("1024"));
    EXPECT_EQ(config().accountValueOf(account, QStringLiteral("shop_name")), QStringLiteral("演示门店"));
    EXPECT_EQ(config().accountValueOf(account, QStringLiteral("user_name")), account);
    // Only the token's length is checked, because its value comes from the service.
    EXPECT_EQ(config().accountValueOf(account, QStringLiteral("token")).size(), 32);
    EXPECT_EQ(child<QLabel>("shopNameLabel")->text(), QStringLiteral("演示门店"));
    EXPECT_EQ(child<QComboBox>("userNameCombox")->count(), 1);
    delete dialog;
}

// forgetAccount asks for confirmation through the presenter. With `answer` false, nothing is
// removed.
TEST_F(LoginDialogTest, ForgettingTheShownActiveAccount)
{
    remember(QStringLiteral("13900000001"), QStringLiteral("one"), QString());
    remember(QStringLiteral("13900000002"), QStringLiteral("two"), QString());
    config().setActive(QStringLiteral("13900000002"));
    open();
    ASSERT_EQ(child<QComboBox>("userNameCombox")->currentText(), QStringLiteral("13900000002"));

    answer = false; // declined: nothing happens
    dialog->forgetAccount(QStringLiteral("13900000002"));
    EXPECT_EQ(config().accounts().size(), 2);

    answer = true;
    dialog->forgetAccount(QStringLiteral("13900000002"));
    // The confirmation text names the account about to be forgotten.
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("删除账号|即将删除账号「13900000002」")));
    EXPECT_EQ(config().accounts(), QStringList{QStringLiteral("13900000001")});
    // Forgetting the active account clears the active setting. The combo box moves to the
    // remaining account and fills in its password.
    EXPECT_TRUE(config().active().isEmpty());
    EXPECT_EQ(child<QComboBox>("userNameCombox")->currentText(), QStringLiteral("13900000001"));
    EXPECT_EQ(child<QLineEdit>("passwordEdit")->text(), QStringLiteral("one"));
    delete dialog;
}

namespace {

// Builds a 64×64 solid red PNG in memory. The tests recognise the shop logo on screen by the red
// pixel at the centre of the icon label.
std::string redPng()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data.toStdString();
}

} // namespace

// The shop's picture belongs to the account shown: an account without one,
// and an empty list after forgetting the last account, show the default
// picture, never the previous shop's.
TEST_F(LoginDialogTest, ShopPictureIsResetForAccountsWithoutOne)
{
    // One route answers at once; the other waits 600 ms, so that a download can still be pending
    // when the shown account changes.
    TestHttpServer pictures;
    pictures.route("/logo.png", {200, "image/png", redPng()});
    pictures.route("/slow.png", [](const TestHttpServer::Request &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return TestHttpServer::Response{200, "image/png", redPng()};
    });

    // What the default picture looks like: the dialog without accounts.
    open()->show();
    auto picture = [this] { return child<QLabel>("userIconLabel")->grab().toImage(); };
    const QImage defaultPicture = picture();
    delete dialog;

    // remember() switches the current account, so each shop_logo written right after it belongs to
    // that account; "without-logo" gets none.
    remember(QStringLiteral("with-logo"), QStringLiteral("one"), QStringLiteral("一号店"));
    config().setAccountValue(QStringLiteral("shop_logo"),
                             QString::fromStdString(pictures.url("/logo.png")));
    remember(QStringLiteral("slow-logo"), QStringLiteral("two"), QStringLiteral("二号店"));
    config().setAccountValue(QStringLiteral("shop_logo"),
                             QString::fromStdString(pictures.url("/slow.png")));
    remember(QStringLiteral("without-logo"), QStringLiteral("three"), QString());
    config().setActive(QStringLiteral("with-logo"));
    open()->show();
    auto *accounts = child<QComboBox>("userNameCombox");
    auto choose = [accounts](const char *name) {
        accounts->setCurrentIndex(accounts->findText(QLatin1String(name)));
    };
    auto showsLogo = [&] {
        const QImage shown = picture();
        return shown.pixelColor(shown.rect().center()) == QColor(Qt::red);
    };
    // The logo arrives asynchronously, so the test waits for the red centre before keeping the
    // grabbed image as the reference for the logo.
    ASSERT_TRUE(waitProcessing(showsLogo, kMachineWait));
    const QImage logo = picture();

    choose("without-logo");
    EXPECT_TRUE(waitProcessing([&] { return picture() == defaultPicture; }, kMachineWait))
        << "the previous shop's picture stayed";

    // A picture still on its way when another account is chosen stays away.
    choose("slow-logo");
    // Choosing a second account at once leaves the slow download pending. Its answer must be
    // discarded instead of replacing the default picture.
    choose("without-logo");
    // Nothing tells when the slow answer (600 ms) has been dropped: on a busy
    // machine it may come after this and escape the check.
    processFor(1000ms);
    EXPECT_EQ(picture(), defaultPicture) << "a late picture of another account came in";

    choose("with-logo");
    ASSERT_TRUE(waitProcessing([&] { return picture() == logo; }, kMachineWait));
    // `answer` is still true, so every confirmation is accepted and all three accounts are
    // removed, leaving the combo box empty.
    for (const char *name : {"slow-logo", "without-logo", "with-logo"})
        dialog->forgetAccount(QLatin1String(name));
    EXPECT_EQ(accounts->count(), 0);
    EXPECT_TRUE(waitProcessing([&] { return picture() == defaultPicture; }, kMachineWait))
        << "the forgotten shop's picture stayed";
    delete dialog;
}

// An account remembered from one service, with the program pointed at
// another: its name is offered, but not its password, shop name or picture,
// so that nothing of it reaches the other service.
TEST_F(LoginDialogTest, AccountOfAnotherServiceShowsItsNameOnly)
{
    TestHttpServer pictures;
    pictures.route("/logo.png", {200, "image/png", redPng()});
    // The account is remembered under the first service with a password, a shop name and a logo.
    const QString account = QLatin1String(DevService::demoAccount);
    remember(account, QStringLiteral("secret-of-a"), QStringLiteral("演示门店"));
    config().setAccountValue(QStringLiteral("shop_logo"),
                             QString::fromStdString(pictures.url("/logo.png")));
    config().setActive(account);
    open()->show();
    auto picture = [this] { return child<QLabel>("userIconLabel")->grab().toImage(); };
    auto showsLogo = [&] {
        const QImage shown = picture();
        return shown.pixelColor(shown.rect().center()) == QColor(Qt::red);
    };
    // With the host at its own service, the logo is fetched and shown; the password field is
    // checked next.
    ASSERT_TRUE(waitProcessing(showsLogo, kMachineWait)); // at its own service: all of it
    EXPECT_EQ(child<QLineEdit>("passwordEdit")->text(), QStringLiteral("secret-of-a"));
    delete dialog;

    DevService other;
    ASSERT_TRUE(other.started());
    // A second development service with its own URL becomes the host, which makes the remembered
    // account belong to another service.
    config().setValue(QStringLiteral("host"), other.url());
    // The request count is taken before the dialog opens, so the later comparison counts only
    // requests made by this dialog.
    const int logoRequests = pictures.requestCount("/logo.png");
    open()->show();
    EXPECT_EQ(child<QComboBox>("userNameCombox")->currentText(), account);
    // The name is offered, but the password and shop name are withheld, so the label shows the
    // fallback text.
    EXPECT_TRUE(child<QLineEdit>("passwordEdit")->text().isEmpty());
    EXPECT_EQ(child<QLabel>("shopNameLabel")->text(), QStringLiteral("请先登录"));
    // Nothing is asked for, so nothing marks the time a request would have
    // taken: a late one escapes the check on a busy machine.
    processFor(500ms);
    EXPECT_FALSE(showsLogo());
    EXPECT_EQ(pictures.requestCount("/logo.png"), logoRequests);

    // Signing in as it stands asks for a password; nothing is sent.
    child<QCheckBox>("checkBox")->setChecked(true);
    // With the agreement checked and the password withheld, the attempt stops at the fields check
    // and sends nothing to the other service.
    dialog->attemptLogin();
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("信息不完整|")));
    EXPECT_EQ(other.requestCount(QStringLiteral("/screen/public/login")), 0);
    delete dialog;

    // Back at its own service, everything is there again.
    config().setValue(QStringLiteral("host"), service.url());
    open();
    EXPECT_EQ(child<QLineEdit>("passwordEdit")->text(), QStringLiteral("secret-of-a"));
    EXPECT_EQ(child<QLabel>("shopNameLabel")->text(), QStringLiteral("演示门店"));
    delete dialog;
}

// The two fields' placeholders are painted in the theme's text colour at
// half strength, in every theme (the application style sheet colours every
// widget's text white).
class LoginPlaceholderTest : public LoginDialogTest,
                             public ::testing::WithParamInterface<const char *> {};

TEST_P(LoginPlaceholderTest, BothFieldsShowTheirPlaceholderAlike)
{
    // The test runs once per theme name; the application style sheet is applied after the theme is
    // set, so it uses that theme's colours.
    ThemeStore::instance().setTheme(QLatin1String(GetParam()));
    stylesheets::applyApplicationStyleSheet(*qApp);
    open()->show();
    // Waits for the window to be exposed so that showing and polishing have run before the
    // palettes are read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto *password = child<QLineEdit>("passwordEdit");
    QLineEdit *account = child<QComboBox>("userNameCombox")->lineEdit();
    ASSERT_TRUE(password->text().isEmpty());
    ASSERT_TRUE(account->text().isEmpty());

    QColor expected = ThemeStore::instance().color(Role::Text);
    // An alpha of 128 out of 255 gives the half-strength text colour.
    expected.setAlpha(128);
    // The combo box's line edit and the password field are checked separately, since each has its
    // own palette.
    EXPECT_EQ(account->palette().color(QPalette::PlaceholderText), expected);
    EXPECT_EQ(password->palette().color(QPalette::PlaceholderText), expected);
    delete dialog;
}

INSTANTIATE_TEST_SUITE_P(Themes, LoginPlaceholderTest,
                         ::testing::Values("lmneoncyan", "lmblack", "lmblue"));

TEST(UserItemDelegate, MarkAndHitAreasSitAtTheRowsRightEnd)
{
    const QRect row(0, 96, 300, 48);
    // For a row at y 96, 48 high and 300 wide: the mark is 18×28 at x 272, ending 10 px before the
    // row's end, and at y 96 + (48 − 28) / 2 = 106. The hit area is 14×20 at the same x and at y
    // 96 + (48 − 20) / 2 = 110.
    EXPECT_EQ(UserItemDelegate::markRect(row), QRect(272, 106, 18, 28));
    EXPECT_EQ(UserItemDelegate::hitRect(row), QRect(272, 110, 14, 20));
    QStringList deleted;
    // The delegate takes a callback that receives the account to delete. Its row height is 48 even
    // for an empty option and an invalid index.
    UserItemDelegate delegate([&](const QString &a) { deleted << a; });
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()).height(), 48);
}

TEST(LoginRules, ChecksAndPasswords)
{
    using loginrules::Check;
    // check reports a missing agreement before missing fields, and either empty field alone counts
    // as missing.
    EXPECT_EQ(loginrules::check(false, QString(), QString()), Check::AgreementMissing);
    EXPECT_EQ(loginrules::check(true, QStringLiteral("a"), QString()), Check::FieldsMissing);
    EXPECT_EQ(loginrules::check(true, QString(), QStringLiteral("p")), Check::FieldsMissing);
    EXPECT_EQ(loginrules::check(true, QStringLiteral("a"), QStringLiteral("p")), Check::Ok);
    // formBody joins the values as they are, without escaping '&', '=' or '%'.
    EXPECT_EQ(LoginRequest::formBody(QStringLiteral("1"), QStringLiteral("a&b=%")),
              QStringLiteral("phone=1&password=a&b=%"));
    EXPECT_EQ(passwordtext::decode(passwordtext::encode(QStringLiteral("密码&1"))),
              QStringLiteral("密码&1"));
    EXPECT_TRUE(passwordtext::decode(QString()).isEmpty());
    // "B" does not match "b", so the first account, "a", is shown. An empty list gives an empty
    // account whatever is active.
    EXPECT_EQ(loginrules::accountToShow({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("B")),
              QStringLiteral("a")); // case matters
    EXPECT_TRUE(loginrules::accountToShow({}, QStringLiteral("a")).isEmpty());
}
