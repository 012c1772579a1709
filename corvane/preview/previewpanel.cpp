/*
 * Builds the preview display inside the host widget and attaches the program drawing to it. An
 * event filter forwards the display's input to the program scene's web page through a
 * PreviewInteraction. The display is kept at the host's full size by watching the host's resize
 * and show events. The page is looked up from the program scene on every event. Refresh and reset
 * go through the program scene, and reset asks the presenter first.
 */
#include "previewpanel.h"

#include "obseventfilter.h"
#include "obsqtdisplay.h"
#include "previewinteraction.h"
#include "programpreview.h"

#include "base/userpaths.h"
#include "engine/programscene.h"
#include "store/configstore.h"
#include "store/profile.h"
#include "uikit/popupmenu.h"

#include <QEvent>
#include <QMenu>

PreviewPanel::PreviewPanel(QWidget *host, const PanelContext &context,
                           std::function<void(const QPoint &global)> pointerAt)
    : QObject(host), context(context), host(host)
{
    preview = new OBSQTDisplay(host);
    preview->setObjectName(QStringLiteral("previewDisplay"));
    preview->setMouseTracking(true);
    preview->setFocusPolicy(Qt::StrongFocus);
    new ProgramPreview(preview);
    ProgramScene *program = context.program;
    // The lambda captures the program pointer and returns an empty source when there is no
    // program.
    interaction = std::make_unique<PreviewInteraction>(
        preview, [program]() { return OBSSource(program ? program->webPage() : nullptr); },
        PreviewInteraction::Window{context.window, std::move(pointerAt)});
    // The filter is parented to the preview, so it is destroyed with the display.
    previewFilter = new OBSEventFilter(
        [this](QObject *watched, QEvent *event) {
            return interaction && interaction->filter(watched, event);
        },
        preview);
    preview->installEventFilter(previewFilter);

    preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(preview, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = newPopupMenu(this->context.window);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("刷新"), this, [this] {
            if (this->context.program)
                this->context.program->refreshWebPage();
        });
        menu->popup(preview->mapToGlobal(pos));
    });

    // The display starts at the host's size, and later resizes are followed through this filter.
    host->installEventFilter(this);
    fit();
}

// Teardown order matters. The host filter goes first, so no fit runs. The preview filter goes
// before the display, so its final events stay off the page. Then the display is deleted, which
// nulls interaction's QPointer, and interaction goes last.
PreviewPanel::~PreviewPanel()
{
    host->removeEventFilter(this);
    // Its last events (leaving, as it is destroyed) no longer reach the page.
    if (preview)
        preview->removeEventFilter(previewFilter);
    delete preview.data();
    interaction.reset();
}

bool PreviewPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fit();
    // Returns false, so the host still handles its own resize and show.
    return false;
}

void PreviewPanel::fit()
{
    if (preview)
        preview->setGeometry(host->rect());
}

void PreviewPanel::popupPageMenu(QWidget *button)
{
    QMenu *menu = newPopupMenu(context.window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("刷新页面"), this, [this] {
        if (context.program)
            context.program->refreshWebPage();
    });
    menu->addAction(QStringLiteral("页面重置"), this, &PreviewPanel::resetPage);
    // The menu pops up at the button's bottom-left corner and deletes itself when closed.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void PreviewPanel::resetPage()
{
    if (!context.program)
        return;
    AccountInfo account;
    // The account URL is read from the store each time a reset is requested.
    context.store->loadAccountInfo(account);
    // The confirmation runs through the presenter callback. The reset also needs the profile's
    // integer frame rate and the module config directory.
    context.program->resetWebPage(
        [this] {
            return context.presenter(
                {context.window, QStringLiteral("重置页面"),
                 QStringLiteral("重置页面，将清除所有本地缓存数据并重新加载页面，您确认吗？"),
                 QStringLiteral(":/res/img2/warning.png"), true});
        },
        account.url.toStdString(), context.profile->fpsInt(),
        userpaths::configPath(userpaths::moduleConfigDir));
}
