#pragma once

// The header of a section of the left panel: the section's name, an
// optional add button and the button that folds the section open and shut.

#include <QWidget>

#include <memory>

namespace Ui {
class Hx2LeftPanelFoldItemWidgetClass;
}

class QPushButton;

class Hx2LeftPanelFoldItemWidget : public QWidget {
    Q_OBJECT

public:
    // content (may be null) is shown while the section is open.
    Hx2LeftPanelFoldItemWidget(const QString &title, QWidget *content, bool withAdd,
                               QWidget *parent = nullptr);
    ~Hx2LeftPanelFoldItemWidget() override;

    bool isOpen() const { return open; }
    // Null when the header has no add button.
    QPushButton *addButton() const;
    QPushButton *foldButton() const;

Q_SIGNALS:
    // The fold button was pressed; checked is the new state (open).
    void toggled(bool checked);
    void addAction();

private:
    void flip();

    std::unique_ptr<Ui::Hx2LeftPanelFoldItemWidgetClass> ui;
    QWidget *content;
    bool withAdd;
    bool open = true;
};
