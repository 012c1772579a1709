#include "feedbackpage.h"

#include "feedbackrules.h"

#include "base/userpaths.h"
#include "service/httpmultihandler.h"
#include "store/configstore.h"
#include "uikit/hxtoast.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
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
        (new HxToast(missing, window()))->show();
        return;
    }

    // One submission at a time: the previous one's answer no longer counts.
    if (handler) {
        handler->disconnect(this);
        handler->deleteLater();
    }
    handler = new HttpMultiHandler(this);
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
    ui.submitFeedbackButton->setEnabled(true);
    (new HxToast(FeedbackRules::acceptedText(), window()))->show();
    ui.userName->clear();
    ui.contact->clear();
    ui.content->clear();
    ui.logCheckBox->setChecked(false);
}

void FeedbackPage::fail(const QString &text)
{
    ui.submitFeedbackButton->setEnabled(true);
    context.presenter({nullptr, QStringLiteral("Error"), text, QStringLiteral(":/res/img2/info.png")});
}

void FeedbackPage::showLogFolder()
{
    // Before the first log of a new user tree the folder is not there yet.
    QDir().mkpath(logDirectory);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(logDirectory)))
        return;
    // No file browser to hand it to: at least say where the logs are.
    blog(LOG_WARNING, "[HX2] Could not open the log folder %s", logDirectory.toUtf8().constData());
    context.presenter({window(), QStringLiteral("提示"), FeedbackRules::logFolderText(logDirectory),
                       QStringLiteral(":/res/img2/info.png")});
}
