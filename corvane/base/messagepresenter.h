#pragma once

// How the program puts a message box in front of the operator. Windows and
// the service conversation take a presenter so that tests can answer the
// boxes instead of an operator; the kit presents them themed.

#include <QString>

#include <functional>

class QWidget;

struct MessageRequest {
    QWidget *parent = nullptr;
    QString title;
    QString text;
    QString icon;
    bool question = false; // offers "取 消" besides "确 定"
    // Other texts for the two buttons, when given.
    QString acceptText = {};
    QString rejectText = {};
};

// Returns whether the operator accepted the box.
using MessagePresenter = std::function<bool(const MessageRequest &)>;
