// The account popup's two buttons: each leaves the account behind without
// its token, tells the window and hides the popup.

#include "hx2userinfodialog.h"

#include "store/configstore.h"
#include "uikit/resources.h"

#include "testsupport/deadline.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One button by object name, and the signal its click must emit.
struct ButtonCase {
    const char *button;
    void (Hx2UserInfoDialog::*signal)();
};

// The case by its name in test listings.
void PrintTo(const ButtonCase &c, std::ostream *os)
{
    *os << c.button;
}


class UserInfoButtonTest : public ::testing::TestWithParam<ButtonCase> {
protected:
    TempHome home; // first: the store lives in it
};

TEST_P(UserInfoButtonTest, EmptiesTheTokenOnlySignalsAndHides)
{
    uikit::initResources();
    ConfigStore &config = ConfigStore::instance();
    const QString account = QStringLiteral("13900000007");
    config.setCurrentAccount(account);
    config.setActive(account);
    config.setAccountValue(QStringLiteral("token"), QStringLiteral("t-7"));
    // Values besides the token are set, so the click can be shown to leave them untouched.
    config.setAccountValue(QStringLiteral("user_chk"), QStringLiteral("c2VjcmV0"));
    config.setAccountValue(QStringLiteral("shop_name"), QStringLiteral("七号店"));
    config.setAccountValue(QStringLiteral("phone"), account);

    QWidget window;
    // A known frame for the window makes the popup's place predictable, since popUpFor positions
    // from that frame.
    window.setGeometry(100, 80, 1200, 800);
    window.show();
    Hx2UserInfoDialog popup(config, &window);
    popup.popUpFor(&window);
    ASSERT_TRUE(waitProcessing([&] { return popup.isVisible(); }, kMachineWait));
    EXPECT_EQ(popup.findChild<QLabel *>(QStringLiteral("userNameLabel"))->text(),
              QStringLiteral("七号店"));
    EXPECT_EQ(popup.findChild<QLabel *>(QStringLiteral("mobileLabel"))->text(), account);

    // Two spies: the expected signal must fire once and the other button's signal not at all,
    // which catches swapped wiring.
    QSignalSpy emitted(&popup, GetParam().signal);
    QSignalSpy other(&popup, GetParam().signal == &Hx2UserInfoDialog::signOut
                                 ? &Hx2UserInfoDialog::switchUser
                                 : &Hx2UserInfoDialog::signOut);
    // click emits clicked synchronously, so the checks below need no waiting.
    popup.findChild<QPushButton *>(QLatin1String(GetParam().button))->click();
    EXPECT_EQ(emitted.size(), 1);
    EXPECT_EQ(other.size(), 0);
    EXPECT_FALSE(popup.isVisible());
    // Only the token is emptied. The active mark, the other value and the account list stay, so
    // the next sign-in offers the same account.
    EXPECT_TRUE(config.accountValue(QStringLiteral("token")).isEmpty());
    EXPECT_EQ(config.active(), account);
    EXPECT_EQ(config.accountValue(QStringLiteral("user_chk")), QStringLiteral("c2VjcmV0"));
    EXPECT_EQ(config.accounts(), QStringList{account});
}

INSTANTIATE_TEST_SUITE_P(Buttons, UserInfoButtonTest,
                         ::testing::Values(ButtonCase{"signOutButton", &Hx2UserInfoDialog::signOut},
                                           ButtonCase{"switchUserButton",
                                                      &Hx2UserInfoDialog::switchUser}),
                         [](const ::testing::TestParamInfo<ButtonCase> &info) {
                             // Names each instance after its button's object name.
                             return std::string(info.param.button);
                         });

TEST(UserInfoPlace, TopLeftIs280LeftOfTheRightEdgeAnd101BelowTheTop)
{
    // 1100 is 100 + 1280 - 280, and 151 is 50 + 101.
    EXPECT_EQ(Hx2UserInfoDialog::placeFor(QRect(100, 50, 1280, 720)), QPoint(1100, 151));
    // A frame left of the origin gives negative coordinates: -280 is -1024 + 1024 - 280.
    EXPECT_EQ(Hx2UserInfoDialog::placeFor(QRect(-1024, 0, 1024, 768)), QPoint(-280, 101));
}

} // namespace
