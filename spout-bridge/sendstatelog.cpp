/*
 * Writes a sender's state to the log only when it changes, keeping the last logged state in a
 * variable the caller owns. It also sets a sender's name and logs a refusal.
 */
#include "sendstatelog.h"

#include <util/base.h>

using frameshare::SendState;

void logSendStateChange(const spoutDX &spout, SendState &logged, const char *failure)
{
    const SendState state = spout.GetSendState();
    if (state == logged)
        return;
    // The new state is stored before logging, so a lasting failure gives one line.
    logged = state;
    switch (state) {
    case SendState::Sending:
        blog(LOG_INFO, "[win_spout] Sending as '%s' at %ux%u", spout.GetName(),
             spout.GetWidth(), spout.GetHeight());
        break;
    // Idle is remembered but not logged.
    case SendState::Idle:
        break;
    default: {
        const char *details = spout.GetLastErrorText();
        blog(LOG_ERROR, "[win_spout] %s '%s': %s%s%s", failure, spout.GetName(),
             frameshare::sendStateText(state), *details ? ": " : "", details);
        break;
    }
    }
}

bool applySenderName(spoutDX &spout, const char *name)
{
    if (spout.SetSenderName(name))
        return true;
    blog(LOG_ERROR, "[win_spout] Sender name '%s' refused: it must have 1 to %u bytes",
         name, frameshare::kMaxNameBytes);
    return false;
}
