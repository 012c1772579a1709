/*
 * Turns the account service's app reply into an Outcome, and an Outcome into the version label's
 * text. outcomeOfReply parses the envelope and separates out expired logins and replies that name
 * no version. It then passes the named version to outcomeForOffered, which compares it with the
 * running one.
 */
#include "updatecheck.h"

#include "service/replyenvelope.h"

#include <QJsonObject>
#include <QStringList>

namespace updatecheck {
namespace {

int leadingNumber(const QString &part)
{
    // Counts the digits at the start of the part. "3-beta" gives 3, and a part with no leading
    // digit, such as "" or "rc1", gives 0.
    int digits = 0;
    while (digits < part.size() && part.at(digits).isDigit())
        ++digits;
    return part.left(digits).toInt();
}

QString trimmedVersion(const QString &version)
{
    QString text = version.trimmed();
    // Only one leading v or V is removed, so "v2.1" and "2.1" compare equal.
    if (text.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        text.remove(0, 1);
    return text;
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = trimmedVersion(a).split(QLatin1Char('.'));
    const QStringList right = trimmedVersion(b).split(QLatin1Char('.'));
    // The shorter list counts as padded with 0. "1.2" against "1.2.0" gives 0, and "v2.10" against
    // "2.9.3" stops at the second part with 1.
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
        const int x = i < left.size() ? leadingNumber(left.at(i)) : 0;
        const int y = i < right.size() ? leadingNumber(right.at(i)) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

Outcome outcomeForOffered(const QString &offered, const QString &current)
{
    Outcome outcome;
    // An offered version that is equal to or older than the current one leaves the default
    // UpToDate.
    if (!offered.trimmed().isEmpty() && compareVersions(offered, current) > 0) {
        outcome.kind = Outcome::NewerOffered;
        outcome.offered = trimmedVersion(offered);
    }
    return outcome;
}

Outcome outcomeOfReply(const QString &content, const QString &current)
{
    const ReplyEnvelope reply = ReplyEnvelope::parse(content);
    Outcome outcome;
    // Expiry is checked before the data is read, so an expired reply never counts as a service
    // failure.
    if (reply.kind == ReplyEnvelope::Expired) {
        outcome.kind = Outcome::LoginExpired;
        return outcome;
    }
    const QString offered =
        reply.data.toObject().value(QStringLiteral("app_version")).toString().trimmed();
    if (reply.kind != ReplyEnvelope::Ok || offered.isEmpty()) {
        outcome.kind = Outcome::ServiceFailed;
        return outcome;
    }
    return outcomeForOffered(offered, current);
}

QString text(const Outcome &outcome, const QString &current)
{
    switch (outcome.kind) {
    case Outcome::Checking:
        return QStringLiteral("正在检查更新…");
    case Outcome::UpToDate:
        return QStringLiteral("当前是最新版本");
    case Outcome::NewerOffered:
        return QStringLiteral("发现新版本 %1（当前版本 %2）").arg(outcome.offered, current);
    case Outcome::NetworkFailed:
        return QStringLiteral("检查更新失败，请检查网络是否正常!");
    case Outcome::ServiceFailed:
        return QStringLiteral("检查更新失败，服务器错误!");
    case Outcome::LoginExpired:
        return QStringLiteral("检查更新失败，登录已失效，请重新登录!");
    }
    return QString();
}

} // namespace updatecheck
