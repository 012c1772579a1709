#pragma once

// The screen settings dialog: edits a screen's name (virtual screens only),
// rectangle, brightness and shortcut, or adds a virtual screen ("添加屏幕").
// Changes of the rectangle and brightness are announced at once, so that
// an open projector window follows them; "保 存" writes the store and
// announces loadScreen. Refused input is said in a message box and the
// dialog stays open.

#include "screensettingsrules.h"

#include "base/messagepresenter.h"
#include "uikit/framelessdialog.h"

#include <memory>
#include <optional>

namespace Ui {
class Hx2VirtualScreenDialogClass;
}

class ConfigStore;

class Hx2VirtualScreenDialog : public FramelessDialog {
    Q_OBJECT

public:
    enum ValueType { X = 0, Y = 1, Width = 2, Height = 3 };

    // record is the screen edited, or null to add a virtual screen.
    Hx2VirtualScreenDialog(ConfigStore *store, const ScreenRecord *record,
                           MessagePresenter presenter, QWidget *parent = nullptr);
    ~Hx2VirtualScreenDialog() override;

    // The screen as it was when the dialog opened (empty name when adding).
    const ScreenRecord &record() const { return original; }
    bool isAdding() const { return !editing; }
    // What the last successful save wrote.
    const ScreenRecord &savedRecord() const { return saved; }

public Q_SLOTS:
    void save();
    void reset();

Q_SIGNALS:
    void loadScreen();
    void lightChanged(int value);
    void resetScreen();
    void changeValue(int type, int v);

private:
    ScreenSettingsRules::Fields fields() const;
    void fill(const ScreenSettingsRules::Fields &fields);
    void checkShortcut(const QString &text);
    void refuse(const ScreenSettingsRules::Refusal &refusal);
    void applyLook();

    std::unique_ptr<Ui::Hx2VirtualScreenDialogClass> ui;
    ConfigStore *store;
    MessagePresenter presenter;
    bool editing;
    ScreenRecord original;
    ScreenRecord saved;
};
