#include "feedbackrules.h"

#include "service/replyenvelope.h"

#include <QDir>
#include <QRegularExpression>

QString FeedbackRules::missingField(const QString &name, const QString &contact,
                                    const QString &content)
{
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

QString FeedbackRules::logFolderText(const QString &directory)
{
    return QStringLiteral("无法打开日志文件夹，日志保存在：\n%1").arg(QDir::toNativeSeparators(directory));
}

QString FeedbackRules::newestLog(const QString &directory)
{
    static const QRegularExpression dated(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.txt$"));
    QString newest;
    // Dated names sort by time; other files may sit beside them.
    for (const QString &name : QDir(directory).entryList(QDir::Files, QDir::Name))
        if (dated.match(name).hasMatch())
            newest = name;
    return newest.isEmpty() ? QString() : QDir(directory).filePath(newest);
}
