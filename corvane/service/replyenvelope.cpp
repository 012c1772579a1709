/*
 * Turns the service's JSON reply into a kind, code, error text and data, and supplies the fixed
 * texts rows show for unreadable replies.
 */
#include "replyenvelope.h"

#include <QJsonDocument>
#include <QJsonObject>

ReplyEnvelope ReplyEnvelope::parse(const QString &content)
{
    ReplyEnvelope reply;
    const QJsonDocument document = QJsonDocument::fromJson(content.toUtf8());
    // An empty or malformed body gives a null document, so both "" and "<html>" end as NotJson.
    if (document.isNull()) {
        reply.kind = NotJson;
        return reply;
    }
    if (!document.isObject()) {
        reply.kind = NotObject;
        return reply;
    }
    const QJsonObject root = document.object();
    // Absent or not a number counts as success.
    reply.code = root.value(QStringLiteral("code")).toInt(0);
    reply.error = root.value(QStringLiteral("error")).toString();
    reply.data = root.value(QStringLiteral("data"));
    // The expired code is tested before the non-zero test, so 1000 becomes Expired rather than
    // Error, while 5 becomes Error.
    if (reply.code == expiredLoginCode)
        reply.kind = Expired;
    else if (reply.code != 0)
        reply.kind = Error;
    else
        reply.kind = Ok;
    return reply;
}

QString ReplyEnvelope::errorText() const
{
    return QStringLiteral("错误,code = [%1] %2").arg(code).arg(error);
}

namespace replytexts {

ReplyTexts app()
{
    return {QStringLiteral("Parser Json Error!"), QStringLiteral("Packet Error!")};
}

ReplyTexts status()
{
    // Differs from app() only in the packet text, ending in "." instead of "!".
    return {QStringLiteral("Parser Json Error!"), QStringLiteral("Packet Error.")};
}

ReplyTexts server()
{
    return {QStringLiteral("服务器错误,Parser Json Error!"),
            QStringLiteral("服务器错误,Packet Error!")};
}

} // namespace replytexts
