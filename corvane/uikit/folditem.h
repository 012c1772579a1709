#pragma once

// A header that folds a panel of the side bar open and shut, with an
// optional add button on its right.

#include <QWidget>

class QPushButton;

class FoldItem : public QWidget {
    Q_OBJECT

public:
    FoldItem(const QString &title, QWidget *content, bool withAdd, QWidget *parent = nullptr);

    bool isOpen() const;
    QPushButton *addButton() const { return add; }

Q_SIGNALS:
    void toggled(bool open);
    void addClicked();

private:
    QPushButton *header;
    QPushButton *add = nullptr;
};
