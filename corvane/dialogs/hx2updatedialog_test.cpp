// The update and about windows: the version state against the development
// service, and the build's version.

#include "hx2aboutdialog.h"
#include "hx2updatedialog.h"
#include "updatecheck.h"

#include "base/version.h"
#include "service/appinfo.h"
#include "store/configstore.h"
#include "uikit/resources.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

const QString build = QString::fromLatin1(programVersion);

// Each row gives two version strings and the expected sign of their comparison. Parts compare as
// numbers, so 2.10.0 beats 2.2.0, and a missing part compares like 0. A prefix, a suffix and
// surrounding spaces are tolerated, and the empty string is below 0.0.1.
TEST(UpdateCheck, VersionsCompareByNumberPerPart)
{
    struct Row {
        const char *a, *b;
        int sign;
    } rows[] = {{"2.10.0", "2.2.0", 1}, {"2.2", "2.2.0", 0},      {"v2.3.0-beta", "2.2.9", 1},
                {"2.2.0", "2.2.1", -1}, {" 3.0 ", "2.99.99", 1}, {"", "0.0.1", -1}};
    for (const Row &row : rows) {
        const int result = updatecheck::compareVersions(QLatin1String(row.a), QLatin1String(row.b));
        // Only the sign is checked: (r > 0) - (r < 0) maps any positive result to 1, any negative
        // one to -1 and zero to 0.
        EXPECT_EQ((result > 0) - (result < 0), row.sign) << row.a << " vs " << row.b;
    }
}

// One service scenario: prepare sets up the development service before the click, and expected is
// the label text once the check ends.
struct UpdateCase {
    const char *name;
    std::function<void(DevService &)> prepare;
    QString expected;
};

// The case by its name in test listings.
void PrintTo(const UpdateCase &c, std::ostream *os)
{
    *os << c.name;
}


class UpdateDialogTest : public ::testing::TestWithParam<UpdateCase> {
protected:
    void SetUp() override
    {
        uikit::initResources();
        // If the development service failed to start, the setup fails here and no check is left to
        // time out.
        ASSERT_TRUE(service.started());
        ConfigStore &config = ConfigStore::instance();
        config.setValue(QStringLiteral("host"), service.url());
        config.setCurrentAccount(QLatin1String(DevService::demoAccount));
        config.setAccountValue(QStringLiteral("token"), service.login());
        // With the sign-in version cleared, every dialog opens with the up-to-date text, which the
        // test checks first.
        AppInfo::instance().app_version.clear();
    }

    template <typename T>
    static T *child(QWidget *dialog, const char *name)
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }

    TempHome home; // first: the store lives in it
    DevService service;
};

TEST_P(UpdateDialogTest, CheckingShowsWhatTheServiceOffers)
{
    Hx2UpdateDialog dialog(ConfigStore::instance());
    // Five seconds bounds each request, so a stuck check ends in a failure instead of hanging.
    dialog.setTransferTimeout(5000);
    dialog.show();
    auto *label = child<QLabel>(&dialog, "verLabel");
    auto *button = child<QPushButton>(&dialog, "checkUpdateButton");
    EXPECT_EQ(label->text(), QStringLiteral("当前是最新版本"));
    EXPECT_EQ(dialog.size(), QSize(600, 430));

    GetParam().prepare(service);
    button->click();
    // The checking text and the disabled button are visible right after the click, before the
    // event loop delivers the reply.
    EXPECT_EQ(label->text(), QStringLiteral("正在检查更新…"));
    EXPECT_FALSE(button->isEnabled());
    // The button comes back only when an outcome other than checking is shown, so its return marks
    // the end of the check.
    EXPECT_TRUE(waitProcessing([&] { return button->isEnabled(); }, kMachineWait));
    EXPECT_EQ(label->text(), GetParam().expected);

    // Asked again, it answers again.
    button->click();
    EXPECT_TRUE(waitProcessing([&] { return button->isEnabled(); }, kMachineWait));
    EXPECT_EQ(label->text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Service, UpdateDialogTest,
    ::testing::Values(
        UpdateCase{"SameVersion", [](DevService &s) { s.offerVersion(build); },
                   QStringLiteral("当前是最新版本")},
        UpdateCase{"OlderVersion", [](DevService &s) { s.offerVersion(QStringLiteral("0.9.9")); },
                   QStringLiteral("当前是最新版本")},
        UpdateCase{"NewerVersion", [](DevService &s) { s.offerVersion(QStringLiteral("99.1.0")); },
                   QStringLiteral("发现新版本 99.1.0（当前版本 %1）").arg(build)},
        UpdateCase{"DroppedConnection",
                   [](DevService &s) {
                       // drop, notjson and code are fault modes the development service applies to
                       // the update path. A dropped connection ends in the network failure text,
                       // and the other two end in the server error text.
                       s.fault(QStringLiteral("/screen/app/main"), QStringLiteral("drop"));
                   },
                   QStringLiteral("检查更新失败，请检查网络是否正常!")},
        UpdateCase{"NotJson",
                   [](DevService &s) {
                       s.fault(QStringLiteral("/screen/app/main"), QStringLiteral("notjson"));
                   },
                   QStringLiteral("检查更新失败，服务器错误!")},
        UpdateCase{"ErrorCode",
                   [](DevService &s) {
                       s.fault(QStringLiteral("/screen/app/main"), QStringLiteral("code"), 500,
                               QStringLiteral("busy"));
                   },
                   QStringLiteral("检查更新失败，服务器错误!")},
        UpdateCase{"ExpiredLogin", [](DevService &s) { s.expireTokens(); },
                   QStringLiteral("检查更新失败，登录已失效，请重新登录!")}),
    [](const ::testing::TestParamInfo<UpdateCase> &info) { return std::string(info.param.name); });

TEST_F(UpdateDialogTest, OpensWithTheVersionTheServiceNamedAtSignIn)
{
    AppInfo::instance().app_version = QStringLiteral("99.0");
    Hx2UpdateDialog dialog(ConfigStore::instance());
    EXPECT_EQ(child<QLabel>(&dialog, "verLabel")->text(),
              QStringLiteral("发现新版本 99.0（当前版本 %1）").arg(build));
    // The opening text comes from AppInfo alone: the service sees no request until the button is
    // clicked.
    EXPECT_EQ(service.requestCount(QStringLiteral("/screen/app/main")), 0);
}

TEST(AboutDialog, ShowsTheBuildsVersionAndClosesByItsButton)
{
    uikit::initResources();
    Hx2AboutDialog dialog;
    dialog.show();
    ASSERT_TRUE(waitProcessing([&] { return dialog.isVisible(); }, kMachineWait));
    // This label shows the build-time version macro, not the sign-in version held in AppInfo.
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("verLabel"))->text(),
              QStringLiteral("软件版本：") + QStringLiteral(CORVANE_VERSION));
    EXPECT_FALSE(dialog.findChild<QLabel *>(QStringLiteral("label_2"))->text().isEmpty());
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("logoButton"))->icon().isNull());
    EXPECT_EQ(dialog.size(), QSize(600, 430));
    dialog.findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
