/*
 * Turns the feedback form's inputs and the service's reply into the texts the dialog shows, and
 * picks the log file to send with a feedback. An empty QString always means there is nothing to
 * report.
 */
#include "feedbackrules.h"

#include "service/replyenvelope.h"

#include <QDir>

QString FeedbackRules::missingField(const QString &name, const QString &contact,
                                    const QString &content)
{
    // The checks run in this order, so only the first blank field is named. trimmed() makes a
    // whitespace-only entry count as blank.
    if (name.trimmed().isEmpty())
        return QStringLiteral("请输入用户名!");
    if (contact.trimmed().isEmpty())
        return QStringLiteral("请输入联系方式!");
    if (content.trimmed().isEmpty())
        return QStringLiteral("请输入反馈内容!");
    return QString();
}

QString FeedbackRules::replyProblem(const QString &reply)
{
    const ReplyEnvelope envelope = ReplyEnvelope::parse(reply);
    switch (envelope.kind) {
    case ReplyEnvelope::NotJson:
        return QStringLiteral("服务器错误,Parser Json Error!");
    case ReplyEnvelope::NotObject:
        return QStringLiteral("服务器错误,Packet Error!");
    case ReplyEnvelope::Ok:
        return QString();
    default:
        // Every kind except NotJson, NotObject and Ok shows the parsed code. For example, a code
        // of 5 gives "服务器错误,code = [5]!".
        return QStringLiteral("服务器错误,code = [%1]!").arg(envelope.code);
    }
}

QString FeedbackRules::requestFailedText()
{
    return QStringLiteral("请求失败，请检查网络是否正常!");
}

QString FeedbackRules::acceptedText()
{
    return QStringLiteral("提交成功!");
}

QString FeedbackRules::newestLog(const QString &directory)
{
    // Only regular *.txt files are listed, in ascending name order, so last() holds the greatest
    // name. A missing or empty directory lists nothing, and the result is then "".
    const QStringList names =
        QDir(directory).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    // Dated names ("2024-05-06_21-30-00.txt") sort by time.
    return names.isEmpty() ? QString() : QDir(directory).filePath(names.last());
}
