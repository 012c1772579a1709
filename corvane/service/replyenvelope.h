#pragma once

// The account service's reply envelope: {"result", "code", "error", "data"}.

#include <QJsonValue>
#include <QString>

struct ReplyEnvelope {
    enum Kind {
        NotJson,   // the body is not a JSON document
        NotObject, // a JSON document, but not an object
        Expired,   // code 1000: the login has expired
        Error,     // any other non-zero code
        Ok,        // code 0 (or no code at all)
    };
    Kind kind = NotJson;
    int code = 0;
    QString error;
    QJsonValue data;

    static ReplyEnvelope parse(const QString &content);

    // "错误,code = [<code>] <error>"
    QString errorText() const;
};

// What a row shows when its reply is not JSON or not an object.
struct ReplyTexts {
    QString parse;
    QString packet;
};

namespace replytexts {
// Rows 1 and 3 (app information).
ReplyTexts app();
// Row 2 (login status).
ReplyTexts status();
// Rows 4, 6, 7 and 8 (configuration and materials).
ReplyTexts server();
} // namespace replytexts

constexpr int expiredLoginCode = 1000;
