/*
 * Drives the settings dialog's feedback form. submit checks the three fields, then sends a
 * multipart POST to "/screen/feedback" with the account token and, when asked, the newest log,
 * keeping the submit button disabled until an answer comes. onReply clears the form and emits
 * submitted when the reply is accepted. A rejected reply and a failed request both go through
 * fail, which re-enables the button, emits submitFailed and shows an error while keeping what was
 * typed. showLogFolder creates the log folder if needed and opens it.
 */
#include "feedbackpage.h"

#include "feedbackrules.h"

#include "base/userpaths.h"
#include "service/httpmultihandler.h"
#include "store/configstore.h"
#include "uikit/hxtoast.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

#include <util/base.h>

FeedbackPage::FeedbackPage(const Widgets &widgets, const PanelContext &context, QObject *parent)
    : QObject(parent),
      ui(widgets),
      context(context),
      logDirectory(QString::fromStdString(userpaths::configPath(userpaths::logsDir)))
{
    connect(ui.submitFeedbackButton, &QPushButton::clicked, this, &FeedbackPage::submit);
    connect(ui.showLogButton, &QPushButton::clicked, this, &FeedbackPage::showLogFolder);
}

QWidget *FeedbackPage::window() const
{
    return ui.submitFeedbackButton->window();
}

void FeedbackPage::submit()
{
    const QString name = ui.userName->text();
    const QString contact = ui.contact->text();
    const QString content = ui.content->toPlainText();
    const QString missing = FeedbackRules::missingField(name, contact, content);
    if (!missing.isEmpty()) {
        new HxToast(missing, window());
        return;
    }

    // One submission at a time: the previous one's answer no longer counts.
    if (handler) {
        // Disconnecting before deleteLater keeps a late answer to the abandoned request from
        // reaching onReply or fail.
        handler->disconnect(this);
        handler->deleteLater();
    }
    handler = new HttpMultiHandler(this);
    // A timeoutMs of 0 leaves the handler's own transfer time-out in place.
    if (timeoutMs > 0)
        handler->setTransferTimeout(timeoutMs);
    connect(handler, &HttpMultiHandler::success, this, &FeedbackPage::onReply);
    connect(handler, &HttpMultiHandler::failed, this,
            [this] { fail(FeedbackRules::requestFailedText()); });

    handler->setRawHeader(QStringLiteral("token"), context.store->accountToken());
    handler->addTextPart(QStringLiteral("name"), name);
    handler->addTextPart(QStringLiteral("phone"), contact);
    handler->addTextPart(QStringLiteral("content"), content);
    if (ui.logCheckBox->isChecked()) {
        const QString log = FeedbackRules::newestLog(logDirectory);
        // A missing or unreadable log does not stop the feedback; it is sent without the log part
        // and a warning is written.
        if (log.isEmpty() || !handler->addFilePart(QStringLiteral("log"), log))
            blog(LOG_WARNING, "[HX2] Feedback sent without a log: none readable in %s",
                 QDir::toNativeSeparators(logDirectory).toUtf8().constData());
    }
    // Sending again while this one is under way would only duplicate it.
    ui.submitFeedbackButton->setEnabled(false);
    handler->postMultipart(context.store->host() + QStringLiteral("/screen/feedback"));
}

void FeedbackPage::onReply(const QString &content)
{
    const QString problem = FeedbackRules::replyProblem(content);
    if (!problem.isEmpty()) {
        blog(LOG_WARNING, "[HX2] Feedback not accepted: %s", problem.toUtf8().constData());
        fail(problem);
        return;
    }
    // Only an accepted reply clears the form. A rejected one goes through fail and keeps the texts
    // for another try.
    ui.submitFeedbackButton->setEnabled(true);
    new HxToast(FeedbackRules::acceptedText(), window());
    ui.userName->clear();
    ui.contact->clear();
    ui.content->clear();
    ui.logCheckBox->setChecked(false);
    emit submitted();
}

void FeedbackPage::fail(const QString &text)
{
    ui.submitFeedbackButton->setEnabled(true);
    emit submitFailed(text);
    context.presenter({nullptr, QStringLiteral("Error"), text, QStringLiteral(":/res/img2/info.png")});
}

void FeedbackPage::showLogFolder()
{
    // mkpath comes first, so the folder can be opened even before any log has been written.
    QDir().mkpath(logDirectory);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(logDirectory)))
        blog(LOG_WARNING, "[HX2] Could not open the log folder %s",
             logDirectory.toUtf8().constData());
}
