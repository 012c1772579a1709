#pragma once

// Whether the account service offers a newer program than this one: the
// version it names in its app reply ("app_version") against the build's.

#include <QString>

namespace updatecheck {

// Compares dotted versions part by part as numbers ("2.10.0" is newer than
// "2.9.3"; a missing part counts as 0; text after the digits of a part, as
// in "3-beta", is not compared). Negative, zero or positive like strcmp.
int compareVersions(const QString &a, const QString &b);

struct Outcome {
    enum Kind {
        Checking,
        UpToDate,
        NewerOffered,
        NetworkFailed,  // no answer
        ServiceFailed,  // an answer that names no version
        LoginExpired,
    };
    Kind kind = UpToDate;
    QString offered; // the service's version, for NewerOffered
};

// The state for the version the service named (empty: it named none, which
// leaves the program taken as current).
Outcome outcomeForOffered(const QString &offered, const QString &current);
// The state after the app reply's body arrived.
Outcome outcomeOfReply(const QString &content, const QString &current);

// What the dialog's version label says.
QString text(const Outcome &outcome, const QString &current);

} // namespace updatecheck
