#include "termination.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace termination {

namespace {

int pipeFds[2] = {-1, -1};
volatile sig_atomic_t firstRequestSeconds = 0;

void signalHandler(int sig)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const sig_atomic_t seconds = sig_atomic_t(now.tv_sec) + 1; // never 0
    if (firstRequestSeconds == 0) {
        firstRequestSeconds = seconds;
        const char byte = 1;
        // Nothing more can be done inside a signal handler if this fails.
        [[maybe_unused]] ssize_t written = ::write(pipeFds[1], &byte, 1);
        return;
    }
    // The orderly shut-down is on its way. A request a good second later
    // ends the process at once, should that shut-down hang; one that comes
    // right with the first (a terminal and a script both passing it on) is
    // the same request.
    if (seconds - firstRequestSeconds >= 2) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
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
