/*
 * Dismisses everything a page would put on the screen: alerts, confirmations, prompts and file
 * choosers get the answer of a dismissed dialog. suppressed logs each kind once per page, with the
 * page's address.
 */
#include "quietpage.h"

#include <util/base.h>

QuietPage::QuietPage(QWebEngineProfile *profile, QObject *parent)
    : GuardedPage(profile, parent)
{
}

void QuietPage::suppressed(const char *kind)
{
    // Keyed by the kind's text, so a page that raises alerts in a loop logs a single line.
    if (logged.contains(kind))
        return;
    logged.insert(kind);
    blog(LOG_INFO, "[obs-browser] '%s' asked for a %s; pages show none",
         url().toString().toUtf8().constData(), kind);
}

void QuietPage::javaScriptAlert(const QUrl &, const QString &)
{
    suppressed("JavaScript alert");
}

bool QuietPage::javaScriptConfirm(const QUrl &, const QString &)
{
    suppressed("JavaScript confirmation");
    return false;
}

bool QuietPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    suppressed("JavaScript prompt");
    return false;
}

QStringList QuietPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    suppressed("file chooser");
    return {};
}
