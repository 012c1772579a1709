#pragma once

// Watches the renderer process of one page. A renderer that stops
// answering (a script that never ends) for longer than a limit, or whose
// resident memory passes a limit, is ended; the owner is told why and loads
// the page again.
//
// Answering is checked with a small script in a world of its own, which
// runs on the page's main thread like the page's scripts: while the page's
// script runs, the answer does not come.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QWebEnginePage;

class RendererWatch : public QObject {
    Q_OBJECT

public:
    explicit RendererWatch(QWebEnginePage *page, QObject *parent = nullptr);

    void setLimits(int unresponsiveMs, qint64 memoryBytes);

    // A new document (or renderer): a question still open is forgotten,
    // its answer may never come.
    void restart();

    // True once after the watch ended the renderer: the termination the
    // page reports next is its doing.
    bool takeEndedByWatch();

signals:
    // The renderer was ended; reason as it goes in the log.
    void ended(const QString &reason);

private:
    void check();
    void ask();
    void end(qint64 pid, const QString &reason);

    QWebEnginePage *page;
    QTimer timer;
    int unresponsiveMs = 10000;
    qint64 memoryBytes = qint64(2048) << 20;

    quint64 question = 0; // the open question, 0 when none
    quint64 lastQuestion = 0;
    qint64 askedPid = 0;
    QElapsedTimer askedAt;
    qint64 endedPid = 0;
    bool endedByWatch = false;
};
