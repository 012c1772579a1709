#include "termination.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace termination {

namespace {

int pipeFds[2] = {-1, -1};

void signalHandler(int sig)
{
    const char byte = 1;
    // Nothing more can be done inside a signal handler if this fails.
    [[maybe_unused]] ssize_t written = ::write(pipeFds[1], &byte, 1);
    // The orderly shut-down is on its way; a second Ctrl+C ends the process
    // at once, should that shut-down ever hang.
    ::signal(sig, SIG_DFL);
}

} // namespace

void onRequest(QObject *context, std::function<void()> handler)
{
    if (pipeFds[0] < 0) {
        if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
    }

    auto *notifier =
        new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [handler = std::move(handler)]() {
                         char buffer[16];
                         while (::read(pipeFds[0], buffer, sizeof(buffer)) > 0) {
                         }
                         handler();
                     });

    struct sigaction action {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace termination
