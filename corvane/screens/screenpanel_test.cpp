// The projection side panel on real widgets against the development
// service: its folds, and the screen themes the service offers.

#include "screenpanel.h"

#include "service/servicecontroller.h"
#include "store/configstore.h"
#include "uikit/hx2leftpanelfolditemwidget.h"

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <QGridLayout>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Builds a panel shaped like the real one: three plain widgets, the virtual-screen scroll area and
// the theme widget, in one vertical layout.
class ScreenPanelTest : public ::testing::Test {
protected:
    ScreenPanelTest()
    {
        auto *layout = new QVBoxLayout(&panel);
        for (QWidget *content : {&screenMode, &outputs, &localScreens})
            layout->addWidget(content);
        layout->addWidget(virtualScreens);
        // The theme widget gets a grid because showScreenThemes casts its layout to QGridLayout.
        new QGridLayout(themes);
        layout->addWidget(themes);
    }

    // The development service must be running; the config is pointed at its URL and selects the
    // demo account with the token from logging in.
    void SetUp() override
    {
        ASSERT_TRUE(service.started());
        config.setValue(QStringLiteral("host"), service.url());
        config.setCurrentAccount(QLatin1String(DevService::demoAccount));
        config.setAccountValue(QStringLiteral("token"), service.login());
    }

    // findChildren searches recursively, so every radio button under the theme widget is counted.
    QList<QRadioButton *> radios() const { return themes->findChildren<QRadioButton *>(); }

    // Counts the POST requests to /screen/config/app that the development service has recorded;
    // each theme click should add one.
    int themeChoicesSent()
    {
        int count = 0;
        for (const QJsonValue &request : service.requests()) {
            const QJsonObject r = request.toObject();
            if (r.value(QStringLiteral("method")).toString() == QLatin1String("POST") &&
                r.value(QStringLiteral("target")).toString() == QLatin1String("/screen/config/app"))
                ++count;
        }
        return count;
    }

    // Members are built in declaration order, so the store exists before the controller that takes
    // it, and the panel exists before the widgets parented to it.
    TempHome home;
    DevService service;
    QTemporaryDir dir;
    ConfigStore config{dir.filePath(QStringLiteral("lumora")), dir.path()};
    // The controller's message callback answers true to every request.
    ServiceController controller{config, [](const MessageRequest &) { return true; }};
    QWidget panel;
    // Declared after the panel so they are destroyed first, which takes them out of the panel's
    // children before the panel deletes what it still owns.
    QWidget screenMode, outputs, localScreens;
    QScrollArea *virtualScreens = new QScrollArea(&panel);
    QWidget *themes = new QWidget(&panel);
};

} // namespace

// Each content widget must have a fold directly before it in the layout, and only the fourth, the
// virtual screens, may have an add button.
TEST_F(ScreenPanelTest, EveryPartGetsItsFoldAboveIt)
{
    PanelContext context;
    context.service = &controller;
    ScreenPanel screens({&panel, &screenMode, &outputs, &localScreens, virtualScreens, themes},
                        context);
    auto *layout = panel.layout();
    const QStringList titles{QStringLiteral("大屏模式"), QStringLiteral("视频输出"),
                             QStringLiteral("系统屏幕"), QStringLiteral("虚拟屏幕")};
    const QList<QWidget *> contents{&screenMode, &outputs, &localScreens, virtualScreens};
    for (int i = 0; i < contents.size(); ++i) {
        const int at = layout->indexOf(contents[i]);
        // The index must be positive so that at - 1 is a real layout slot.
        ASSERT_GT(at, 0);
        auto *fold = qobject_cast<Hx2LeftPanelFoldItemWidget *>(layout->itemAt(at - 1)->widget());
        ASSERT_NE(fold, nullptr) << titles[i].toStdString();
        EXPECT_EQ(fold->addButton() != nullptr, i == 3) << titles[i].toStdString();
    }
}

// A fold click hides the content, swaps the icon and emits toggled(false), a second click restores
// all three, and the fold's addAction reaches the panel's addVirtualScreen.
TEST_F(ScreenPanelTest, TheFoldButtonFoldsThePartAndTheAddButtonAnnouncesItself)
{
    PanelContext context;
    context.service = &controller;
    ScreenPanel screens({&panel, &screenMode, &outputs, &localScreens, virtualScreens, themes},
                        context);
    // Shown so that isVisible reports the fold's hiding; widgets under a hidden window are never
    // visible.
    panel.show();
    auto *layout = panel.layout();
    auto *fold = qobject_cast<Hx2LeftPanelFoldItemWidget *>(
        layout->itemAt(layout->indexOf(virtualScreens) - 1)->widget());
    ASSERT_NE(fold, nullptr);
    auto *name = fold->findChild<QLabel *>(QStringLiteral("nameLabel"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("虚拟屏幕"));
    auto *foldButton = fold->findChild<QPushButton *>(QStringLiteral("foldButton"));
    ASSERT_NE(foldButton, nullptr);
    // Icons are compared as 16-pixel images because QIcon itself cannot be compared.
    const auto icon = [](const char *path) { return QIcon(QString::fromLatin1(path)).pixmap(16).toImage(); };
    EXPECT_EQ(foldButton->icon().pixmap(16).toImage(), icon(":/res/img2/item_open.png"));

    QSignalSpy toggled(fold, &Hx2LeftPanelFoldItemWidget::toggled);
    foldButton->click();
    EXPECT_FALSE(fold->isOpen());
    EXPECT_FALSE(virtualScreens->isVisible());
    EXPECT_EQ(foldButton->icon().pixmap(16).toImage(), icon(":/res/img2/item_close.png"));
    foldButton->click();
    EXPECT_TRUE(virtualScreens->isVisible());
    EXPECT_EQ(foldButton->icon().pixmap(16).toImage(), icon(":/res/img2/item_open.png"));
    ASSERT_EQ(toggled.size(), 2);
    EXPECT_EQ(toggled.at(0).at(0).toBool(), false);
    EXPECT_EQ(toggled.at(1).at(0).toBool(), true);

    QSignalSpy added(fold, &Hx2LeftPanelFoldItemWidget::addAction);
    QSignalSpy addRequested(&screens, &ScreenPanel::addVirtualScreen);
    fold->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(addRequested.size(), 1);
}

TEST_F(ScreenPanelTest, TheServicesThemesBecomeRadioButtonsAndAChoiceIsSent)
{
    PanelContext context;
    context.service = &controller;
    ScreenPanel screens({&panel, &screenMode, &outputs, &localScreens, virtualScreens, themes},
                        context);
    QSignalSpy received(&controller, &ServiceController::screenThemesReceived);
    controller.requestPanels();
    // Waits for the development service to answer the panel request before the buttons it produced
    // are read.
    ASSERT_TRUE(waitProcessing([&] { return !received.isEmpty(); }, kMachineWait));
    const QList<QRadioButton *> first = radios();
    ASSERT_GE(first.size(), 2);

    // The same list again replaces the buttons, it does not add to them.
    screens.showScreenThemes({{QStringLiteral("甲"), QStringLiteral("a"), false},
                              {QStringLiteral("乙"), QStringLiteral("b"), true},
                              {QStringLiteral("丙"), QStringLiteral("c"), false}});
    // Deferred deletions are processed so that any buttons removed by deferred deletion no longer
    // appear among the children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(radios().size(), 3);
    auto *grid = static_cast<QGridLayout *>(themes->layout());
    int row = -1, column = -1, span = 0;
    grid->getItemPosition(grid->indexOf(themes->findChild<QRadioButton *>(QStringLiteral("c"))),
                          &row, &column, &span, &span);
    EXPECT_EQ(QPoint(column, row), QPoint(0, 1)); // two a row
    EXPECT_TRUE(themes->findChild<QRadioButton *>(QStringLiteral("b"))->isChecked());

    // The count is compared with its value before the click, not with a fixed number, since
    // earlier requests may also have reached that path.
    const int before = themeChoicesSent();
    themes->findChild<QRadioButton *>(QStringLiteral("c"))->click();
    EXPECT_TRUE(waitProcessing([&] { return themeChoicesSent() > before; }, kMachineWait));
    const QJsonObject last = service.requests().last().toObject();
    // The recorded body is base64, and decoding it yields the form field with the clicked key.
    EXPECT_EQ(QByteArray::fromBase64(last.value(QStringLiteral("body")).toString().toLatin1()),
              QByteArray("screenThemeSet=c"));
}
