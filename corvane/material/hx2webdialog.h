#pragma once

// The dialog that adds a web page to the operator's pages: a name and an
// address; saving keeps the page in the material file and hands it to the
// list (see WebPageRules for what is taken).

#include "store/materiallibrary.h"
#include "uikit/framelessdialog.h"

#include <memory>

namespace Ui {
class Hx2WebDialogClass;
}

class ConfigStore;

class Hx2WebDialog : public FramelessDialog {
    Q_OBJECT

public:
    Hx2WebDialog(const QString &title, ConfigStore *store, QWidget *parent = nullptr);
    ~Hx2WebDialog() override;

public Q_SLOTS:
    // What "保 存" does: a toast for a missing name or a wrong address (the
    // dialog stays), else the page is kept and the dialog closes.
    void save();

Q_SIGNALS:
    void addWebResourceItemAction(const Hx2FileItemInfo &record);

private:
    std::unique_ptr<Ui::Hx2WebDialogClass> ui;
    ConfigStore *store;
};
