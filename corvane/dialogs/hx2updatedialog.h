#pragma once

// The version state: whether the account service offers a newer program.
// It opens with what the service said at sign-in; "检查更新" asks again.

#include "hx2smalldialog.h"
#include "updatecheck.h"

#include <memory>

namespace Ui {
class Hx2UpdateDialogClass;
}

class ConfigStore;
class HttpHandler;

class Hx2UpdateDialog : public Hx2SmallDialog {
    Q_OBJECT

public:
    Hx2UpdateDialog(ConfigStore &config, QWidget *parent = nullptr);
    ~Hx2UpdateDialog() override;

    // For tests: a shorter limit on the check's request.
    void setTransferTimeout(int ms);

public Q_SLOTS:
    void checkForUpdate();

private:
    void showOutcome(const updatecheck::Outcome &outcome);

    std::unique_ptr<Ui::Hx2UpdateDialogClass> ui;
    ConfigStore &config;
    HttpHandler *request = nullptr;
    int timeoutMs = 0;
};
