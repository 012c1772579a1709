#pragma once

// The feedback page of the settings dialog: checks the form, sends it to
// the account service with the operator's token (and the current log when
// asked), reports the reply, and opens the log folder.

#include "uikit/panelcontext.h"

#include <QObject>
#include <QPointer>

class HttpMultiHandler;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

class FeedbackPage : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QLineEdit *userName;
        QLineEdit *contact;
        QTextEdit *content;
        QCheckBox *logCheckBox;
        QPushButton *showLogButton;
        QPushButton *submitFeedbackButton;
    };

    FeedbackPage(const Widgets &widgets, const PanelContext &context, QObject *parent);

    // The folder "查看日志" opens and whose newest log goes with a feedback
    // (tests point it elsewhere).
    void setLogDirectory(const QString &directory) { logDirectory = directory; }
    // A shorter transfer time-out for the request (tests).
    void setTransferTimeout(int ms) { timeoutMs = ms; }

Q_SIGNALS:
    // The service accepted a feedback (the form has been cleared).
    void submitted();
    // A feedback was refused or did not arrive; the form keeps its texts.
    void submitFailed(const QString &text);

public Q_SLOTS:
    void submit();
    void showLogFolder();

private:
    void onReply(const QString &content);
    void fail(const QString &text);
    // The parent for toasts: the page's window.
    QWidget *window() const;

    Widgets ui;
    PanelContext context;
    QString logDirectory;
    int timeoutMs = 0;
    QPointer<HttpMultiHandler> handler; // the last submission's
};
