#pragma once

// The program's logo, its version from the build and the rights notice.

#include "hx2smalldialog.h"

#include <memory>

namespace Ui {
class Hx2AboutDialogClass;
}

class Hx2AboutDialog : public Hx2SmallDialog {
    Q_OBJECT

public:
    explicit Hx2AboutDialog(QWidget *parent = nullptr);
    ~Hx2AboutDialog() override;

    static QString versionText();
    static QString rightsNotice();

private:
    std::unique_ptr<Ui::Hx2AboutDialogClass> ui;
};
