#include "termination.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace termination {

namespace {

int pipeFds[2] = {-1, -1};
// When the first request came, in milliseconds of the monotonic clock plus
// one (never 0); 0 before it.
std::atomic<int64_t> firstRequestMs{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "read and written in a signal handler");
constexpr int64_t secondRequestAfterMs = 1500;

void signalHandler(int sig)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ms = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + 1;
    const int64_t first = firstRequestMs.load();
    if (first == 0) {
        firstRequestMs.store(ms);
        const char byte = 1;
        // Nothing more can be done inside a signal handler if this fails.
        [[maybe_unused]] ssize_t written = ::write(pipeFds[1], &byte, 1);
        return;
    }
    // The orderly shut-down is on its way. A request a second and a half
    // later ends the process at once, should that shut-down hang; one that
    // comes right with the first (a terminal and a script both passing it
    // on) is the same request.
    if (ms - first >= secondRequestAfterMs) {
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
