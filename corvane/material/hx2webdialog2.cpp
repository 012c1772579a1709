/*
 * Shows a live page source inside the dialog and passes the operator's input on to it. The
 * constructor lays an OBSQTDisplay over mainWidget and draws the page through a PageSourceView
 * that is a child of that display. The display's events go through an OBSEventFilter into
 * PreviewInteraction, which maps widget points to page points with pagebrowsergeometry::mapToPage.
 * The history buttons press the page's own back, forward and refresh buttons through the view. A
 * 200 ms timer refreshes the title bar from the page's state, and the destructor detaches the
 * filter and deletes the display before the interaction.
 */
#include "hx2webdialog2.h"

#include "pagebrowsergeometry.h"
#include "pagebrowserrules.h"
#include "pagesourceview.h"
#include "ui_hx2webdialog2.h"

#include "preview/obseventfilter.h"
#include "preview/obsqtdisplay.h"
#include "preview/previewinteraction.h"
#include "uikit/themestore.h"

#include <obs-browser/obsbrowsercontract.h>

#include <QEvent>
#include <QIcon>
#include <QTimer>

namespace {

// The page browser's frame: resizable by 5-pixel edges; the title bar's
// arrow reaches 10 pixels below it.
FramelessWindow::Options frameOptions()
{
    FramelessWindow::Options options;
    options.resizable = true;
    options.edge = 5;
    options.arrowBelowTitleBar = 10;
    return options;
}

} // namespace

Hx2WebDialog2::Hx2WebDialog2(obs_source_t *page)
    : FramelessDialog(frameOptions(), nullptr), ui(std::make_unique<Ui::Hx2WebDialog2Class>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Hx2WebDialog2"));
    setWindowTitle(QStringLiteral("直播网站"));
    resize(1450, 800);
    setMouseTracking(true);
    ui->titleBarWidget->setMouseTracking(true);

    const Palette &palette = ThemeStore::instance().palette();
    setTitleBar(ui->titleBarWidget, {palette.color(Role::DialogTitleB),
                                     palette.color(Role::DialogTitleA), 1, true});
    ui->titleNameLabel->setStyleSheet(
        QStringLiteral("color:%1;").arg(palette.color(Role::Text).name()));

    pageDisplay = new OBSQTDisplay(ui->mainWidget);
    pageDisplay->setObjectName(QStringLiteral("pageDisplay"));
    pageDisplay->setMouseTracking(true);
    pageDisplay->setFocusPolicy(Qt::StrongFocus);
    view = new PageSourceView(page, pageDisplay);
    // The page is asked for on every use rather than captured once, because the view holds it
    // weakly and it can vanish while the dialog is open.
    PageSourceView *source = view;
    PreviewInteraction::Window window;
    window.widget = this;
    window.arrowCursor = true;
    interaction = std::make_unique<PreviewInteraction>(
        pageDisplay, [source]() { return source->page(); }, window,
        pagebrowsergeometry::mapToPage);
    displayFilter = new OBSEventFilter(
        [this](QObject *watched, QEvent *event) {
            // The null check lets every event continue to the display, unhandled, whenever there
            // is no interaction.
            return interaction && interaction->filter(watched, event);
        },
        pageDisplay);
    pageDisplay->installEventFilter(displayFilter);
    // The dialog watches mainWidget itself so that the display follows its size; see eventFilter.
    ui->mainWidget->installEventFilter(this);
    // Fitted at once so that the display has mainWidget's size before any Resize or Show reaches
    // eventFilter.
    fitDisplay();
    pageDisplay->setFocus();

    connect(ui->backButton, &QPushButton::clicked, this,
            [this] { view->pressButton(obsbrowser::backButton); });
    connect(ui->forwardButton, &QPushButton::clicked, this,
            [this] { view->pressButton(obsbrowser::forwardButton); });
    connect(ui->refreshButton, &QPushButton::clicked, this,
            [this] { view->pressButton(obsbrowser::refreshButton); });
    connect(ui->miniButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::close);

    // Called once before the timer starts, so the title bar is filled now rather than 200 ms
    // later.
    showPageState();
    stateTimer = new QTimer(this);
    connect(stateTimer, &QTimer::timeout, this, &Hx2WebDialog2::showPageState);
    stateTimer->start(200);
}

Hx2WebDialog2::~Hx2WebDialog2()
{
    stateTimer->stop();
    // The display's last events (leaving, as it goes) no longer reach the
    // page, and it stops drawing before the view goes.
    if (pageDisplay)
        pageDisplay->removeEventFilter(displayFilter);
    // Deleting the display also deletes the view, its child, so view must not be used after this
    // point. If the display is already gone, the QPointer yields null and the delete does nothing.
    delete pageDisplay.data();
    // The interaction goes last, after the display that fed it events.
    interaction.reset();
}

void Hx2WebDialog2::showPageState()
{
    // A page that is gone leaves its last state shown.
    if (!view->page())
        return;
    // The rules turn the page state into a label, an optional window title and the back and
    // forward icon paths. An empty window title leaves the current one in place.
    const PageBrowserRules::TitleBar bar = PageBrowserRules::titleBar(view->state());
    ui->titleNameLabel->setText(bar.label);
    if (!bar.windowTitle.isEmpty())
        setWindowTitle(bar.windowTitle);
    // Only on a change: setting an icon repaints the button.
    if (ui->backButton->property("iconPath").toString() != bar.backIcon) {
        ui->backButton->setIcon(QIcon(bar.backIcon));
        ui->backButton->setProperty("iconPath", bar.backIcon);
    }
    if (ui->forwardButton->property("iconPath").toString() != bar.forwardIcon) {
        ui->forwardButton->setIcon(QIcon(bar.forwardIcon));
        ui->forwardButton->setProperty("iconPath", bar.forwardIcon);
    }
}

bool Hx2WebDialog2::eventFilter(QObject *watched, QEvent *event)
{
    // Only mainWidget's Resize and Show refit the display, and every event still goes on to
    // FramelessDialog.
    if (watched == ui->mainWidget &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitDisplay();
    return FramelessDialog::eventFilter(watched, event);
}

void Hx2WebDialog2::fitDisplay()
{
    // Guarded because the QPointer becomes null once the display has been deleted.
    if (pageDisplay)
        pageDisplay->setGeometry(ui->mainWidget->rect());
}
