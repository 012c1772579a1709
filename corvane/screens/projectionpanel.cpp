#include "projectionpanel.h"

#include "ui_projectionpanel.h"

#include "screenlists.h"
#include "screenpanel.h"

#include "uikit/layoutitems.h"

#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

ProjectionPanel::ProjectionPanel(const PanelContext &context, QWidget *outputsFold, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ProjectionPanel>())
{
    ui->setupUi(this);
    // The window's style sheet paints its background, as a plain widget's.
    setAttribute(Qt::WA_StyledBackground);
    replacePlaceholder(ui->outputsPlace, outputsFold);
    ui->outputsPlace = nullptr;

    auto *screens =
        new ScreenPanel({letContentsScroll(), ui->screenModelWidgetPanel, outputsFold,
                         ui->localScreenWidgetPanel, ui->scrollArea, ui->screenThemeWidget},
                        context);
    lists = new ScreenLists({ui->localScreenWidgetPanel, ui->otherScreenWidgetPanel}, context,
                            context.show, this);
    lists->enumeratePhysical();
    lists->buildVirtual();
    connect(screens, &ScreenPanel::addVirtualScreen, lists, &ScreenLists::addVirtualScreen);
    // The projector windows' statistics, wherever the focus is (and while
    // the panel is folded away).
    auto *overlayShortcut =
        new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Tab")), context.window);
    overlayShortcut->setContext(Qt::ApplicationShortcut);
    connect(overlayShortcut, &QShortcut::activated, lists, &ScreenLists::toggleOverlays);
}

ProjectionPanel::~ProjectionPanel() = default;

QPushButton *ProjectionPanel::transparentBackgroundButton() const { return ui->transBGButton; }

QPushButton *ProjectionPanel::materialBackgroundButton() const { return ui->resourceBGButton; }

void ProjectionPanel::clearScreenModeStyles()
{
    ui->screenModelWidgetPanel->setStyleSheet(QString());
    ui->screenModeWidget->setStyleSheet(QString());
}

// The panel grows with its rows (outputs, monitors): it scrolls when they
// need more height than the window has, instead of making the window taller
// than the screen.
QWidget *ProjectionPanel::letContentsScroll()
{
    auto *outer = static_cast<QVBoxLayout *>(layout());
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("projectionScreenPanelContents"));
    auto *inner = new QVBoxLayout(contents);
    inner->setContentsMargins(outer->contentsMargins());
    inner->setSpacing(outer->spacing());
    while (QLayoutItem *item = outer->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->setParent(contents);
        inner->addItem(item);
    }
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("projectionPanelScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(contents);
    contents->setAutoFillBackground(false); // the panel's background shows through
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    return contents;
}
