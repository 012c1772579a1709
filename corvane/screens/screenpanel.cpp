/*
 * Inserts a collapsible fold header above each of the panel's four content widgets and fills the
 * theme grid with one radio button per screen theme the service sends. The constructor changes the
 * existing vertical layout in place and strips the scroll bars and frame from the virtual-screen
 * area. The virtual-screen fold's add button is forwarded as addVirtualScreen. Each later
 * screenThemesReceived rebuilds the grid, and clicking a radio sends that theme's key back through
 * the service.
 */
#include "screenpanel.h"

#include "service/servicecontroller.h"
#include "uikit/hx2leftpanelfolditemwidget.h"
#include "uikit/layoutitems.h"

#include <QGridLayout>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

ScreenPanel::ScreenPanel(const Widgets &w, const PanelContext &context)
    : QObject(w.panel), widgets(w), context(context)
{
    // The panel must already carry a QVBoxLayout that holds every content widget, because indexOf
    // below looks each one up in it.
    auto *layout = static_cast<QVBoxLayout *>(w.panel->layout());
    const struct {
        const char *title;
        QWidget *content;
        bool add;
    } folds[] = {
        {"大屏模式", w.screenMode, false},
        {"视频输出", w.outputs, false},
        {"系统屏幕", w.localScreens, false},
        {"虚拟屏幕", w.virtualScreens, true},
    };
    for (const auto &fold : folds) {
        auto *item = new Hx2LeftPanelFoldItemWidget(QString::fromUtf8(fold.title), fold.content, fold.add, w.panel);
        // Inserting at the content's own index puts the fold directly above it and moves the
        // content down one slot.
        layout->insertWidget(layout->indexOf(fold.content), item);
        if (fold.add)
            connect(item, &Hx2LeftPanelFoldItemWidget::addAction, this, &ScreenPanel::addVirtualScreen);
    }
    w.virtualScreens->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w.virtualScreens->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w.virtualScreens->setFrameShape(QFrame::NoFrame);
    w.virtualScreens->setAlignment(Qt::AlignTop);

    connect(context.service, &ServiceController::screenThemesReceived, this,
            &ScreenPanel::showScreenThemes);
}

void ScreenPanel::showScreenThemes(const QList<ScreenThemeOption> &options)
{
    // The themes widget must already carry a QGridLayout, and each call clears it so a new list
    // replaces the old buttons.
    auto *grid = static_cast<QGridLayout *>(widgets.screenThemes->layout());
    clearLayout(grid);
    for (int i = 0; i < options.size(); ++i) {
        const ScreenThemeOption &option = options[i];
        auto *radio = new QRadioButton(option.title, widgets.screenThemes);
        radio->setObjectName(option.key);
        radio->setChecked(option.value);
        radio->setCursor(Qt::PointingHandCursor);
        // The key is copied because option refers into a list that does not outlive this call.
        const QString key = option.key;
        connect(radio, &QRadioButton::clicked, this,
                [this, key] { context.service->setScreenTheme(key); });
        // Two buttons per row: for i = 2, row 2/2 = 1 and column 2%2 = 0, so the third theme
        // starts the second row.
        grid->addWidget(radio, i / 2, i % 2);
    }
}
