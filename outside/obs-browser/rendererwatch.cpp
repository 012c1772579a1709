#include "rendererwatch.h"

#include <QFile>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

namespace {

// How long a renderer may take to answer when its page gets a new address.
constexpr int newAddressAnswerMs = 1000;

// The reason for ending a renderer that was asked at askedAt.
QString silence(const QElapsedTimer &askedAt)
{
    return QStringLiteral("stopped answering for %1 s").arg(askedAt.elapsed() / 1000.0, 0, 'f', 1);
}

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
    newAddressTimer.setSingleShot(true);
    connect(&newAddressTimer, &QTimer::timeout, this, &RendererWatch::newAddressCheckExpired);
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

RendererWatch::Ending RendererWatch::takeEnding()
{
    const Ending was = ending;
    ending = Ending::None;
    return was;
}

void RendererWatch::expectNewAddress()
{
    const qint64 pid = page->renderProcessPid();
    if (pid <= 0 || pid == getpid() || pid == endedPid)
        return;
    const int limit = std::min(newAddressAnswerMs, unresponsiveMs);
    if (question && askedPid == pid && askedAt.elapsed() >= limit) {
        end(pid, silence(askedAt), Ending::NewAddress);
        return;
    }
    // Addresses that come faster than the renderer has to answer do not
    // put the deadline off: the question already asked stands.
    if (newAddressTimer.isActive() && newAddressPid == pid)
        return;
    // The question goes before the new address, so a renderer that answers
    // does so while it still shows the page it has.
    const quint64 asked = ++lastQuestion;
    newAddressQuestion = asked;
    newAddressPid = pid;
    newAddressAskedAt.start();
    newAddressTimer.start(limit);
    QPointer<RendererWatch> self(this);
    page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                        [self, asked](const QVariant &) {
                            if (self && self->newAddressQuestion == asked)
                                self->newAddressTimer.stop();
                        });
}

void RendererWatch::newAddressCheckExpired()
{
    // A renderer that took over meanwhile (the new page in a process of its
    // own) is not the one asked.
    if (page->renderProcessPid() == newAddressPid && newAddressPid != endedPid)
        end(newAddressPid, silence(newAddressAskedAt), Ending::NewAddress);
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
        end(pid,
            QStringLiteral("took more than %1 MB (%2 MB)")
                .arg(memoryBytes >> 20)
                .arg(resident >> 20),
            Ending::Limit);
        return;
    }
    if (question && askedPid != pid)
        question = 0; // another renderer now
    if (!question) {
        ask();
        return;
    }
    if (askedAt.elapsed() > unresponsiveMs)
        end(pid, silence(askedAt), Ending::Limit);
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

void RendererWatch::end(qint64 pid, const QString &reason, Ending why)
{
    question = 0;
    newAddressTimer.stop();
    endedPid = pid;
    ending = why;
    emit ended(reason, why);
    ::kill(pid_t(pid), SIGKILL);
}
