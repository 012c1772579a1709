#include "outsideaddress.h"

#include "logtext.h"

#include <QRegularExpression>
#include <QUrl>

#include <util/base.h>

namespace outsideaddress {

namespace {

// Labels with dots, a top level of letters, then port and path: the form
// the add-page dialog takes without a scheme. Checked before the scheme is
// looked for, since "example.com:8080" would read as the scheme
// "example.com".
bool isBareHost(const QString &address)
{
    static const QRegularExpression host(
        QStringLiteral(R"(^([a-zA-Z0-9-]+\.)+[a-zA-Z]{2,}(:\d+)?(\/[^\s]*)?$)"));
    return host.match(address).hasMatch();
}

enum class Verdict { Web, BareHost, Refused };

Verdict judge(const QString &address, QString *scheme)
{
    if (scheme)
        *scheme = QUrl(address, QUrl::TolerantMode).scheme();
    if (address.isEmpty() || hasControlCharacters(address))
        return Verdict::Refused;
    if (isBareHost(address))
        return Verdict::BareHost;
    // Tolerant: characters a browser takes in a path or query ("|", "%"
    // alone, "^") do not make a web address something else.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid())
        return Verdict::Refused;
    const QString lower = url.scheme().toLower();
    if ((lower == QLatin1String("http") || lower == QLatin1String("https")) &&
        !url.host().isEmpty())
        return Verdict::Web;
    return Verdict::Refused;
}

} // namespace

QString webAddress(const QString &address, const char *use)
{
    QString scheme;
    switch (judge(address, &scheme)) {
    case Verdict::Web:
        return address;
    case Verdict::BareHost:
        return QStringLiteral("http://") + address;
    case Verdict::Refused:
        break;
    }
    blog(LOG_WARNING,
         "[HX2] %s: refused address with the scheme \"%s\" (only http and https are "
         "loaded): %s",
         use, logText(scheme, 40).constData(), logText(address).constData());
    return QString();
}

bool isWebAddress(const QString &address)
{
    return judge(address, nullptr) != Verdict::Refused;
}

} // namespace outsideaddress
