#pragma once

// The feedback form's rules, apart from its widgets: what is missing, what
// the service's reply means, and which log goes with a feedback.

#include <QString>

class FeedbackRules {
public:
    // The toast for the first empty field (name, then contact, then
    // content); "" when the form can be sent. Blank-only texts count as
    // empty.
    static QString missingField(const QString &name, const QString &contact,
                                const QString &content);

    // The warning for the service's reply to a feedback; "" when the
    // service accepted it (code 0).
    static QString replyProblem(const QString &reply);
    // The warning when the request did not arrive.
    static QString requestFailedText();
    static QString acceptedText();

    // The newest dated log file in directory (the current run's), "" when
    // there is none.
    static QString newestLog(const QString &directory);
};
