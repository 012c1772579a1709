#pragma once

// One web page in the web-page lists: the operator's play/pause control for
// it, and while it plays the button that opens the page browser. Rows the
// operator added can be removed.

#include "materialrow.h"

#include "store/materiallibrary.h"

#include <memory>

namespace Ui {
class Hx2WebFileItemWidgetClass;
}

class Hx2WebFileItemWidget : public MaterialRow {
    Q_OBJECT

public:
    explicit Hx2WebFileItemWidget(const Hx2FileItemInfo &record, QWidget *parent = nullptr);
    ~Hx2WebFileItemWidget() override;

    const Hx2FileItemInfo &info() const override { return record; }
    MaterialType materialType() const override { return MaterialType::WebPage; }

    void setPosition(int position) override;

Q_SIGNALS:
    // The open button of the playing row: the page browser is wanted.
    void openAction();

protected:
    void pressAct(bool fromDoubleClick) override;
    void refreshLook() override;

private:
    std::unique_ptr<Ui::Hx2WebFileItemWidgetClass> ui;
    Hx2FileItemInfo record;
};
