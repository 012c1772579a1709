#pragma once

// The page of a source: nobody sits in front of it, so it opens nothing of
// its own on the screen. JavaScript dialogs get the answer of a dismissed
// dialog (alert returns, confirm is false, prompt null), file choosers
// choose nothing; each kind is logged once per page.

#include "guardedpage.h"

#include <QSet>

class QuietPage : public GuardedPage {
    Q_OBJECT

public:
    explicit QuietPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // Logs, once per page and kind, that something was not shown.
    void suppressed(const char *kind);

protected:
    void javaScriptAlert(const QUrl &origin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &message,
                          const QString &defaultValue, QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;

private:
    QSet<QByteArray> logged;
};
