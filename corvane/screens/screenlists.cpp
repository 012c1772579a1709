/*
 * Keeps the panel's rows of monitors and virtual screens in step with their projector windows. A
 * row's switch, a main-window shortcut and the keys saved by the show all lead to openWindow or
 * closeWindow, which key windows by screen name in the registry; a window's finished signal brings
 * windowClosed, which switches rows off. enumeratePhysical and buildVirtual rebuild rows from the
 * store, and addRow reads the registry so a rebuilt row shows a window still open. After changes,
 * reportOpen tells the show the open keys, except while refreshProjectors waits to reopen windows.
 * Monitor changes, gathered by a single-shot timer, end in followMonitors.
 */
#include "screenlists.h"

#include "hx2alphascreendialog.h"
#include "hx2screenitemwidget.h"
#include "hx2virtualscreendialog.h"
#include "physicalscreens.h"
#include "screensettingsrules.h"

#include "engine/programscene.h"
#include "show/show.h"
#include "store/configstore.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

#include <obs.h>

namespace {

// Rows go before the spacer that closes a list, if it has one.
void insertRow(QWidget *list, QWidget *row)
{
    // Needs a box layout for insertWidget; both lists are given vertical ones.
    auto *layout = static_cast<QBoxLayout *>(list->layout());
    int at = layout->count();
    // With two rows and a closing stretch, count is 3 and the row goes in at 2, above the stretch;
    // a list without a spacer appends.
    if (at > 0 && layout->itemAt(at - 1)->spacerItem())
        --at;
    layout->insertWidget(at, row);
}

template <typename Rows>
QList<Hx2ScreenItemWidget *> existing(const Rows &rows)
{
    QList<Hx2ScreenItemWidget *> list;
    // Rows are QPointers, so rows deleted since then read as null and are left out.
    for (const auto &row : rows)
        if (row)
            list.append(row);
    return list;
}

// What the show keeps of a screen whose window is open: a virtual screen's
// name; a monitor's name, a comma (which no screen's name has) and its
// device. The monitors are numbered in their order, so one unplugged or
// added renames the others: a monitor's window opens again on its own
// device only.
QString openKey(const ScreenRecord &screen)
{
    // Example: a virtual screen "大厅" keeps "大厅", and monitor "屏2" on DUMMY1 keeps "屏2,DUMMY1".
    if (!screen.physical)
        return screen.name;
    return screen.name + QLatin1Char(',') + screen.deviceName;
}

bool keyOf(const QString &key, const ScreenRecord &screen)
{
    // A virtual screen, or a monitor without a device name, must match the whole key. Other
    // monitors compare only the text after the first comma, so a key "屏2,DUMMY1" matches whichever
    // monitor now sits on DUMMY1, whatever its name.
    if (!screen.physical || screen.deviceName.isEmpty())
        return key == openKey(screen);
    const int comma = key.indexOf(QLatin1Char(','));
    return comma >= 0 && key.mid(comma + 1) == screen.deviceName;
}

QRect switchedGeometry(const ScreenRecord &screen)
{
    const QRect rect(screen.x, screen.y, screen.width, screen.height);
    // A monitor's saved x and y count from its corner: 100,50 on a monitor at 1280,0 gives
    // 1380,50.
    return screen.physical ? rect.translated(screen.monitor.topLeft()) : rect;
}

} // namespace

ScreenLists::ScreenLists(const Widgets &w, const PanelContext &context, Show *show,
                         QObject *parent)
    : QObject(parent), widgets(w), context(context), show(show)
{
    // Without a show, mode changes never reopen windows.
    if (show)
        connect(show, &Show::modeChanged, this, &ScreenLists::refreshProjectors);

    // A monitor plugged in, unplugged or moved: one change of the desktop
    // comes as several signals.
    monitorsChanged.setSingleShot(true);
    // Each signal restarts the single-shot timer, so a burst leads to one followMonitors call, 100
    // ms after the last signal.
    monitorsChanged.setInterval(100);
    connect(&monitorsChanged, &QTimer::timeout, this, &ScreenLists::followMonitors);
    auto watch = [this](QScreen *screen) {
        // qOverload picks the start() without arguments, which keeps the 100 ms interval.
        connect(screen, &QScreen::geometryChanged, &monitorsChanged, qOverload<>(&QTimer::start));
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    // An added monitor gets its own geometry watch and also triggers a relisting.
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
        watch(screen);
        monitorsChanged.start();
    });
    connect(qApp, &QGuiApplication::screenRemoved, &monitorsChanged, qOverload<>(&QTimer::start));
}

ScreenLists::~ScreenLists()
{
    qDeleteAll(physicalShortcuts);
    qDeleteAll(virtualShortcuts);
    // Disconnecting first keeps signals from windows being deleted from calling back into this
    // object during destruction.
    for (QWidget *window : registry.windows()) {
        disconnect(window, nullptr, this, nullptr);
        delete window;
    }
}

QList<Hx2ScreenItemWidget *> ScreenLists::physicalRows() const
{
    return existing(physical);
}

QList<Hx2ScreenItemWidget *> ScreenLists::virtualRows() const
{
    return existing(virtuals);
}

void ScreenLists::followMonitors()
{
    // Before the first enumeratePhysical there are no monitor rows to follow.
    if (!physicalListed)
        return;
    // The open monitor windows by device (the rows' names number the
    // monitors in order, and change with them), with their place on their
    // monitor.
    struct Open {
        QPointer<QWidget> window;
        QPoint offset;
    };
    QMap<QString, Open> open;
    // Open monitor windows are taken out of the registry and keyed by device, with their offset
    // from their monitor's corner, because relisting renames monitors. Taken out, they also leave
    // the new rows starting off until they are switched on below.
    for (const auto &row : physical) {
        if (!row || !row->isOn())
            continue;
        if (QWidget *window = registry.takeWindow(row->record().name, true))
            open.insert(row->record().deviceName,
                        {window, window->pos() - row->record().monitor.topLeft()});
    }
    enumeratePhysical();
    for (const auto &row : physical) {
        const auto found = open.find(row->record().deviceName);
        if (found == open.end())
            continue;
        // A window deleted meanwhile leaves a null QPointer, and its entry is just dropped.
        if (found->window) {
            registry.registerWindow(row->record().name, found->window);
            // Same offset on the monitor's new place: 100,50 from DUMMY1 at 1280,0 stays 100,50
            // when DUMMY1 moves to 0,0.
            found->window->move(row->record().monitor.topLeft() + found->offset);
            row->setSwitch(true, true);
        }
        open.erase(found);
    }
    // A window whose monitor is gone would stand over another one.
    for (const Open &gone : qAsConst(open))
        if (gone.window)
            gone.window->close();
    reportOpen();
}

void ScreenLists::enumeratePhysical()
{
    // Set first, so later monitor signals relist as well.
    physicalListed = true;
    clearRows(physical, physicalShortcuts);
    for (const ScreenRecord &record : refreshPhysicalScreens(*context.store)) {
        Hx2ScreenItemWidget *row = addRow(record, widgets.physicalList, physical);
        // Monitor rows get settings but no delete action, unlike virtual rows.
        connect(row, &Hx2ScreenItemWidget::settingAction, this, [this, row] { openSettings(row); });
    }
    bindShortcuts(physical, physicalShortcuts);
}

void ScreenLists::buildVirtual()
{
    clearRows(virtuals, virtualShortcuts);
    for (const ScreenRecord &record : context.store->virtualScreens()) {
        Hx2ScreenItemWidget *row = addRow(record, widgets.virtualList, virtuals);
        connect(row, &Hx2ScreenItemWidget::deleteAction, this, [this, row] { deleteVirtual(row); });
        connect(row, &Hx2ScreenItemWidget::settingAction, this, [this, row] { openSettings(row); });
    }
    bindShortcuts(virtuals, virtualShortcuts);
}

Hx2ScreenItemWidget *ScreenLists::addRow(const ScreenRecord &record, QWidget *list, Rows &rows)
{
    // A window still registered under the record's name makes the new row start on, keeping a row
    // on while its name has a window.
    auto *row = new Hx2ScreenItemWidget(record, list);
    // A window left open while the list was rebuilt is still this screen's.
    row->setSwitch(registry.takeWindow(record.name, false) != nullptr, true);
    connect(row, &Hx2ScreenItemWidget::statusAction, this,
            [this, row](bool on) { switchScreen(row, on); });
    insertRow(list, row);
    rows.append(row);
    return row;
}

void ScreenLists::clearRows(Rows &rows, Shortcuts &shortcuts)
{
    // The old shortcuts go with the old rows; bindShortcuts makes new ones afterwards.
    qDeleteAll(shortcuts);
    shortcuts.clear();
    for (const auto &row : rows) {
        if (!row)
            continue;
        row->hide();
        // Removed from the layout at once, because the deletion comes later and new rows are
        // inserted right away.
        row->parentWidget()->layout()->removeWidget(row);
        row->deleteLater(); // a rebuild may come from one of its own signals
    }
    rows.clear();
}

void ScreenLists::bindShortcuts(const Rows &rows, Shortcuts &shortcuts)
{
    qDeleteAll(shortcuts);
    shortcuts.clear();
    for (const auto &row : rows) {
        if (!row || row->record().shortcut.isEmpty())
            continue;
        // take removes an earlier shortcut with the same text from the map, and delete destroys
        // it; for new keys it returns null, and the delete does nothing.
        const QString text = row->record().shortcut;
        // Of two screens with the same keys the later one has them: two
        // shortcuts of equal keys would both stay silent.
        delete shortcuts.take(text);
        // Parented to the main window, so the keys act while that window is active.
        auto *shortcut = new QShortcut(QKeySequence(text), context.window);
        // The guard makes a shortcut whose row was deleted do nothing.
        QPointer<Hx2ScreenItemWidget> guard = row;
        connect(shortcut, &QShortcut::activated, this, [this, guard] {
            if (guard)
                toggleByShortcut(guard);
        });
        shortcuts.insert(text, shortcut);
    }
}

void ScreenLists::switchScreen(Hx2ScreenItemWidget *row, bool on)
{
    if (!on) {
        closeWindow(row->record().name);
        return;
    }
    // The switch opens the saved rectangle, which for a monitor is offset by its corner.
    openWindow(row, switchedGeometry(row->record()));
}

void ScreenLists::toggleByShortcut(Hx2ScreenItemWidget *row)
{
    if (row->isOn()) {
        closeWindow(row->record().name);
        row->setSwitch(false, true);
        return;
    }
    const ScreenRecord &screen = row->record();
    // By shortcut, a monitor's window covers the whole monitor, while a virtual screen's uses its
    // saved rectangle.
    openWindow(row, screen.physical ? screen.monitor : switchedGeometry(screen));
}

void ScreenLists::openWindow(Hx2ScreenItemWidget *row, const QRect &geometry)
{
    const ScreenRecord &screen = row->record();
    // One window per screen: one left open under the name is replaced.
    closeWindow(screen.name);
    // Without a program the window gets a null scene.
    obs_source_t *scene = context.program ? context.program->sceneSource() : nullptr;
    const bool transparent = show && show->mode() == Show::Mode::Transparent;
    auto *window = new Hx2AlphaScreenDialog(screen, transparent, scene, nullptr);
    window->setGeometry(geometry);
    // finished leads to windowClosed, which switches rows off and reports to the show.
    connect(window, &QDialog::finished, this, [this, window] { windowClosed(window); });
    window->show();
    // Registered after the closeWindow above, so the name now maps to this window.
    registry.registerWindow(screen.name, window);
    row->setSwitch(true, true); // closing a window left open switched it off
    reportOpen();
}

void ScreenLists::openProjectors(const QStringList &keys)
{
    // Only rows that are off are opened, so an open screen gets no second window, and a row
    // matching several keys opens once.
    for (const Rows *rows : {&physical, &virtuals})
        for (const auto &row : *rows)
            if (row && !row->isOn() &&
                std::any_of(keys.begin(), keys.end(),
                            [&](const QString &key) { return keyOf(key, row->record()); }))
                switchScreen(row, true);
    // Screens no longer there (or no longer named so) have no window now.
    reportOpen();
}

void ScreenLists::reportOpen()
{
    // Windows that close to open again (a refresh) stay open for the show.
    if (!show || reopening > 0)
        return;
    // Keys the show holds but not in this list are closed first, then each key in the list is set
    // open, so the show ends with exactly this list.
    QStringList open;
    for (const Rows *rows : {&physical, &virtuals})
        for (const auto &row : *rows)
            if (row && row->isOn())
                open << openKey(row->record());
    for (const QString &key : show->openProjectors())
        if (!open.contains(key))
            show->setProjectorOpen(key, false);
    for (const QString &key : open)
        show->setProjectorOpen(key, true);
}

void ScreenLists::closeWindow(const QString &name)
{
    if (QWidget *window = registry.takeWindow(name, true))
        window->close();
}

void ScreenLists::windowClosed(QWidget *window)
{
    // The window is dropped by pointer rather than by name, since its screen may have been
    // renamed. Then each row that is on but whose name no longer has a window is switched off.
    registry.forget(window);
    // Whichever rows show the screen now (the lists may have been rebuilt
    // or the screen renamed since the window opened).
    for (const Rows *rows : {&physical, &virtuals})
        for (const auto &row : *rows)
            if (row && row->isOn() && !registry.takeWindow(row->record().name, false))
                row->setSwitch(false, true);
    reportOpen();
}

void ScreenLists::refreshProjectors()
{
    QList<QPointer<Hx2ScreenItemWidget>> open;
    for (const Rows *rows : {&physical, &virtuals})
        for (const auto &row : *rows)
            if (row && row->isOn())
                open.append(row);
    // With nothing open, no timer starts and reopening stays unchanged.
    if (open.isEmpty())
        return;
    // While reopening is above 0, reportOpen does nothing, so the show keeps these keys while the
    // windows are closed.
    ++reopening;
    for (const auto &row : open)
        row->setSwitch(false, false);
    // The closed windows let go of what they drew with before the new
    // ones start.
    QTimer::singleShot(200, this, [this, open] {
        // Rows deleted meanwhile are null, and rows already switched on again are skipped.
        for (const auto &row : open)
            if (row && !row->isOn())
                row->setSwitch(true, false);
        // This matches the increment above; the report now includes the reopened windows.
        --reopening;
        reportOpen();
    });
}

void ScreenLists::toggleOverlays()
{
    // Only projector windows in the registry are toggled.
    for (QWidget *window : registry.windows())
        if (auto *projector = qobject_cast<Hx2AlphaScreenDialog *>(window))
            projector->toggleOverlay();
}

void ScreenLists::deleteVirtual(Hx2ScreenItemWidget *row)
{
    const QString name = row->record().name;
    // A false answer from the presenter leaves the row, window and store as they are.
    const bool accepted = context.presenter({context.window, QStringLiteral("删除虚拟屏"),
                                             QStringLiteral("您确定要删除虚拟屏 【%1】吗？").arg(name),
                                             QLatin1String(ScreenSettingsRules::warningIcon), true});
    if (!accepted)
        return;
    // Its window goes with it.
    closeWindow(name);
    // The row is removed from the layout and the list at once, so reportOpen and the rebinding
    // below no longer see it.
    row->hide();
    row->parentWidget()->layout()->removeWidget(row);
    virtuals.removeAll(row);
    row->deleteLater();
    ScreenSettingsRules::removeVirtual(*context.store, name);
    // The deleted screen's keys are released, and a key it took from an earlier screen goes back
    // to that screen.
    bindShortcuts(virtuals, virtualShortcuts);
}

Hx2VirtualScreenDialog *ScreenLists::openSettings(Hx2ScreenItemWidget *row)
{
    auto *dialog =
        new Hx2VirtualScreenDialog(context.store, &row->record(), context.presenter, context.window);
    // The dialog is not modal and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A copy made now, so these connections keep the screen's name as it was when the dialog
    // opened, even after the row is rebuilt.
    const ScreenRecord screen = row->record();
    // A rebuild may delete the row before the dialog saves, and screenSaved receives null then.
    QPointer<Hx2ScreenItemWidget> guard = row;
    connect(dialog, &Hx2VirtualScreenDialog::loadScreen, this,
            [this, guard, dialog] { screenSaved(guard, dialog); });
    connect(dialog, &Hx2VirtualScreenDialog::changeValue, this,
            [this, screen](int type, int v) { changeValue(screen, type, v); });
    connect(dialog, &Hx2VirtualScreenDialog::lightChanged, this, [this, screen](int value) {
        if (Hx2AlphaScreenDialog *window = windowOf(screen.name))
            window->setBrightness(value);
    });
    connect(dialog, &Hx2VirtualScreenDialog::resetScreen, this, [this, screen] {
        if (Hx2AlphaScreenDialog *window = windowOf(screen.name))
            window->resetQuality();
    });
    dialog->show();
    return dialog;
}

void ScreenLists::addVirtualScreen()
{
    Hx2VirtualScreenDialog dialog(context.store, nullptr, context.presenter, context.window);
    // exec blocks until the dialog ends, and each save rebuilds the virtual rows from the store.
    connect(&dialog, &Hx2VirtualScreenDialog::loadScreen, this, &ScreenLists::buildVirtual);
    dialog.exec();
}

void ScreenLists::screenSaved(Hx2ScreenItemWidget *row, Hx2VirtualScreenDialog *dialog)
{
    const ScreenRecord before = dialog->record();
    const ScreenRecord saved = dialog->savedRecord();
    // For a row that is off or gone, the whole list is rebuilt from the store, shortcuts included.
    if (!row || !row->isOn()) {
        if (before.physical)
            enumeratePhysical();
        else
            buildVirtual();
        return;
    }
    // An open row is updated in place, so its window stays registered and the row stays on.
    row->updateRecord(saved);
    Hx2AlphaScreenDialog *window = windowOf(before.name);
    if (window && saved.name != before.name) {
        // The open window stays this screen's under its new name.
        registry.takeWindow(before.name, true);
        // The window moves to the new name, so the switch and reportOpen find it; the report
        // replaces the old key with the new one.
        registry.registerWindow(saved.name, window);
        window->setWindowTitle(saved.name);
        reportOpen();
    }
    if (window) {
        // Monitor offsets count from its corner here too.
        const QRect geometry = switchedGeometry(saved);
        window->setGeometry(geometry);
        window->resizeView(geometry.width(), geometry.height());
    }
    // The edit may have changed the shortcut.
    if (before.physical)
        bindShortcuts(physical, physicalShortcuts);
    else
        bindShortcuts(virtuals, virtualShortcuts);
}

void ScreenLists::changeValue(const ScreenRecord &screen, int type, int value)
{
    Hx2AlphaScreenDialog *window = windowOf(screen.name);
    if (!window)
        return;
    // X and Y count from a monitor's corner but are absolute for a virtual screen. setWidth and
    // setHeight keep the top-left fixed.
    const QPoint origin = screen.physical ? screen.monitor.topLeft() : QPoint();
    QRect geometry = window->geometry();
    switch (type) {
    case Hx2VirtualScreenDialog::X:
        geometry.moveLeft(origin.x() + value);
        break;
    case Hx2VirtualScreenDialog::Y:
        geometry.moveTop(origin.y() + value);
        break;
    case Hx2VirtualScreenDialog::Width:
        geometry.setWidth(value);
        break;
    case Hx2VirtualScreenDialog::Height:
        geometry.setHeight(value);
        break;
    // Any other type leaves the window untouched.
    default:
        return;
    }
    window->setGeometry(geometry);
    window->resizeView(geometry.width(), geometry.height());
}

Hx2AlphaScreenDialog *ScreenLists::windowOf(const QString &name)
{
    // Null when no window is registered under the name or it is not a projector window.
    return qobject_cast<Hx2AlphaScreenDialog *>(registry.takeWindow(name, false));
}
