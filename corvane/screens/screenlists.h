#pragma once

// The screens of the side panel: one row per monitor ("系统屏幕") and per
// virtual screen ("虚拟屏幕"), each with a switch that opens and closes its
// projector window, a shortcut of the main window that toggles the same
// window (a monitor's covering the whole monitor), the settings dialog that
// moves, resizes and darkens an open window while it is edited, and the
// refresh that reopens every open window when the show's background mode
// changes. The show is told which windows are open, and the ones the last
// run left open open again.
//
// Open windows are found by their screen's name (the window registry); a
// row is on exactly while a window is registered under its name, also when
// its list was rebuilt meanwhile.

#include "windowregistry.h"

#include "uikit/panelcontext.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class Hx2AlphaScreenDialog;
class Hx2ScreenItemWidget;
class Hx2VirtualScreenDialog;
class QShortcut;
class Show;
struct ScreenRecord;

class ScreenLists : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QWidget *physicalList = nullptr; // a vertical layout of rows
        QWidget *virtualList = nullptr;  // a vertical layout of rows ending in a spacer
    };
    // Projector windows open transparent in the show's transparent mode;
    // without a show they open opaque.
    ScreenLists(const Widgets &widgets, const PanelContext &context, Show *show,
                QObject *parent = nullptr);
    // Deletes the open projector windows: they draw the program scene,
    // which goes with the main window.
    ~ScreenLists() override;

    QList<Hx2ScreenItemWidget *> physicalRows() const;
    QList<Hx2ScreenItemWidget *> virtualRows() const;
    WindowRegistry &windowRegistry() { return registry; }

    // Opens the windows of the screens that are listed and closed, as the
    // show keeps them (Show::openProjectors: a virtual screen by its name,
    // a monitor by its device).
    void openProjectors(const QStringList &keys);

    // The settings dialog of a row, shown without blocking.
    Hx2VirtualScreenDialog *openSettings(Hx2ScreenItemWidget *row);

public Q_SLOTS:
    // Lists the monitors again (rewriting the stored list) and rebuilds
    // their rows and shortcuts. Once listed, the monitors are listed again
    // whenever one is plugged in, unplugged or moved: an open monitor window
    // moves with its monitor and closes when it is gone.
    void enumeratePhysical();
    // Rebuilds the virtual screens' rows and shortcuts from the store.
    void buildVirtual();
    // Closes every open window and opens it again in the current mode.
    void refreshProjectors();
    // The settings dialog for a new virtual screen, run modally.
    void addVirtualScreen();
    // The statistics overlay of every open window.
    void toggleOverlays();

private:
    using Rows = QList<QPointer<Hx2ScreenItemWidget>>;
    using Shortcuts = QMap<QString, QPointer<QShortcut>>;

    Hx2ScreenItemWidget *addRow(const ScreenRecord &record, QWidget *list, Rows &rows);
    void clearRows(Rows &rows, Shortcuts &shortcuts);
    void bindShortcuts(const Rows &rows, Shortcuts &shortcuts);
    void switchScreen(Hx2ScreenItemWidget *row, bool on);
    void toggleByShortcut(Hx2ScreenItemWidget *row);
    void openWindow(Hx2ScreenItemWidget *row, const QRect &geometry);
    void closeWindow(const QString &name);
    void windowClosed(QWidget *window);
    void deleteVirtual(Hx2ScreenItemWidget *row);
    void screenSaved(Hx2ScreenItemWidget *row, Hx2VirtualScreenDialog *dialog);
    void changeValue(const ScreenRecord &screen, int type, int value);
    Hx2AlphaScreenDialog *windowOf(const QString &name);
    // Tells the show which screens have a window now (and no others).
    void reportOpen();
    // The monitors changed: the rows and the open monitor windows follow.
    void followMonitors();

    Widgets widgets;
    PanelContext context;
    QPointer<Show> show;
    WindowRegistry registry;
    Rows physical;
    Rows virtuals;
    Shortcuts physicalShortcuts;
    Shortcuts virtualShortcuts;
    // Refreshes whose windows are still to open again.
    int reopening = 0;
    bool physicalListed = false;
    QTimer monitorsChanged;
};
