#include "rendererwatch.h"

#include <QFile>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

namespace {

// Resident memory of a process, bytes; 0 when unknown.
qint64 residentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

RendererWatch::RendererWatch(QWebEnginePage *page, QObject *parent)
    : QObject(parent), page(page)
{
    connect(&timer, &QTimer::timeout, this, &RendererWatch::check);
    connect(page, &QWebEnginePage::renderProcessPidChanged, this, &RendererWatch::restart);
    setLimits(unresponsiveMs, memoryBytes);
}

void RendererWatch::setLimits(int unresponsive, qint64 memory)
{
    unresponsiveMs = unresponsive;
    memoryBytes = memory;
    // Several looks within the limit, none more often than needed.
    timer.start(std::clamp(unresponsiveMs / 4, 50, 1000));
}

void RendererWatch::restart()
{
    question = 0;
}

bool RendererWatch::takeEndedByWatch()
{
    const bool was = endedByWatch;
    endedByWatch = false;
    return was;
}

void RendererWatch::check()
{
    const qint64 pid = page->renderProcessPid();
    if (pid <= 0 || pid == getpid() || pid == endedPid) {
        question = 0; // no renderer (yet), or one on its way out
        return;
    }
    const qint64 resident = residentBytes(pid);
    if (resident > memoryBytes) {
        end(pid, QStringLiteral("took more than %1 MB (%2 MB)")
                     .arg(memoryBytes >> 20)
                     .arg(resident >> 20));
        return;
    }
    if (question && askedPid != pid)
        question = 0; // another renderer now
    if (!question) {
        ask();
        return;
    }
    if (askedAt.elapsed() > unresponsiveMs)
        end(pid, QStringLiteral("stopped answering for %1 s")
                     .arg(askedAt.elapsed() / 1000.0, 0, 'f', 1));
}

void RendererWatch::ask()
{
    question = ++lastQuestion;
    askedPid = page->renderProcessPid();
    askedAt.start();
    const quint64 asked = question;
    QPointer<RendererWatch> self(this);
    page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                        [self, asked](const QVariant &) {
                            if (self && self->question == asked)
                                self->question = 0;
                        });
}

void RendererWatch::end(qint64 pid, const QString &reason)
{
    question = 0;
    endedPid = pid;
    endedByWatch = true;
    emit ended(reason);
    ::kill(pid_t(pid), SIGKILL);
}
