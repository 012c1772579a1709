#pragma once

// Watches the renderer process of one page. A renderer that stops
// answering (a script that never ends) for longer than a limit, or whose
// resident memory passes a limit, is ended; the owner is told why and loads
// the page again. When the page is given a new address, a renderer that
// does not answer within a second (or the limit, if shorter) is ended at
// once: a page stuck in a script would never take the new address.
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

    // The page is about to get a new address: a renderer that does not
    // answer is ended (see above).
    void expectNewAddress();

    enum class Ending { None, Limit, NewAddress };
    // Once after the watch ended the renderer: why. The termination the
    // page reports next is its doing.
    Ending takeEnding();

signals:
    // The renderer was ended; reason as it goes in the log.
    void ended(const QString &reason, RendererWatch::Ending why);

private:
    void check();
    void ask();
    void end(qint64 pid, const QString &reason, Ending why);
    void newAddressCheckExpired();

    QWebEnginePage *page;
    QTimer timer;
    int unresponsiveMs = 10000;
    qint64 memoryBytes = qint64(2048) << 20;

    quint64 question = 0; // the open question, 0 when none
    quint64 lastQuestion = 0;
    qint64 askedPid = 0;
    QElapsedTimer askedAt;
    qint64 endedPid = 0;
    Ending ending = Ending::None;

    // The check for a new address: its own question, not dropped when the
    // new document starts.
    QTimer newAddressTimer;
    quint64 newAddressQuestion = 0;
    qint64 newAddressPid = 0;
    QElapsedTimer newAddressAskedAt;
};
