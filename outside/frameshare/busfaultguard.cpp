#include "busfaultguard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <mutex>

namespace frameshare
{

namespace
{

struct sigaction previousAction;
// The guarded call of each thread, if any. A thread key rather than a
// thread_local: this library lives in modules that libobs unloads, and a
// module's dynamic thread-local block left in a thread that goes on (the
// window's) is more than some tools that walk threads survive.
pthread_key_t guardedJumpKey;

sigjmp_buf *guardedJump()
{
    return static_cast<sigjmp_buf *>(pthread_getspecific(guardedJumpKey));
}

void onBusError(int signal, siginfo_t *info, void *context)
{
    if (sigjmp_buf *jump = guardedJump())
        siglongjmp(*jump, 1);
    // Not ours: what was there before decides.
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) {
            previousAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // The default: the faulting access runs again and ends the process.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

void installHandler()
{
    pthread_key_create(&guardedJumpKey, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousAction);
}

} // namespace

void releaseBusFaultGuard()
{
    struct sigaction current = {};
    if (sigaction(SIGBUS, nullptr, &current) != 0)
        return;
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onBusError)
        sigaction(SIGBUS, &previousAction, nullptr);
}

bool runGuardedCall(void (*work)(void *), void *argument)
{
    static std::once_flag installed;
    std::call_once(installed, installHandler);
    sigjmp_buf jump;
    sigjmp_buf *outer = guardedJump();
    if (sigsetjmp(jump, 1) != 0) {
        pthread_setspecific(guardedJumpKey, outer);
        return false;
    }
    pthread_setspecific(guardedJumpKey, &jump);
    work(argument);
    pthread_setspecific(guardedJumpKey, outer);
    return true;
}

} // namespace frameshare
