#pragma once

// How windows show their themed message boxes. Windows take a presenter so
// that tests can answer the boxes instead of an operator.

#include <QString>

#include <functional>

class QWidget;

struct MessageRequest {
    QWidget *parent = nullptr;
    QString title;
    QString text;
    QString icon;
    bool question = false; // offers "取 消" besides "确 定"
};

// Returns whether the operator accepted the box.
using MessagePresenter = std::function<bool(const MessageRequest &)>;

// The themed message box, run modally.
bool showThemedMessage(const MessageRequest &request);
