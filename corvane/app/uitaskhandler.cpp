#include "uitaskhandler.h"

#include "hxapp.h"

#include <QThread>

namespace {

// How a task reaches the application thread: without waiting, queued or
// direct as Qt decides; when the caller waits, direct on the application
// thread and blocking-queued from any other thread.
Qt::ConnectionType uiTaskConnection(bool wait, bool onApplicationThread)
{
    if (!wait)
        return Qt::AutoConnection;
    return onApplicationThread ? Qt::DirectConnection
                               : Qt::BlockingQueuedConnection;
}

} // namespace

void uiTaskHandler(void (*task)(void *), void *param, bool wait)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const bool onAppThread = QThread::currentThread() == app->thread();
    VoidFunc func = [task, param]() { task(param); };
    QMetaObject::invokeMethod(app, "Exec",
                              uiTaskConnection(wait, onAppThread),
                              Q_ARG(VoidFunc, func));
}
