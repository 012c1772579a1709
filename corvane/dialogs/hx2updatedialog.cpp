/*
 * Shows whether the account service offers a newer program than this build. The constructor shows
 * the outcome for the version recorded at sign-in, without sending any request. checkForUpdate
 * sends a fresh GET with the account token. The start of a check, each reply and each failure all
 * go through showOutcome, which sets the label text and keeps the button disabled only while a
 * check is pending.
 */
#include "hx2updatedialog.h"

#include "ui_hx2updatedialog.h"

#include "base/logtext.h"
#include "base/version.h"
#include "service/appinfo.h"
#include "service/httphandler.h"
#include "store/configstore.h"
#include "uikit/themestore.h"

#include <util/base.h>

namespace {

const QString currentVersion = QString::fromLatin1(programVersion);

} // namespace

Hx2UpdateDialog::Hx2UpdateDialog(ConfigStore &config, QWidget *parent)
    : Hx2SmallDialog(parent), ui(std::make_unique<Ui::Hx2UpdateDialogClass>()), config(config)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("updateDialog"));
    useTitleBar(ui->titleBarWidget, ui->titleNameLabel, ui->closeButton);

    const Palette &palette = ThemeStore::instance().palette();
    ui->checkUpdateButton->setProperty("buttonStyleType", QStringLiteral("primary"));
    ui->checkUpdateButton->setStyleSheet(
        QStringLiteral("padding:10px 30px;background-color:%1;color:%2;")
            .arg(palette.color(Role::Accent).name(), palette.color(Role::AccentText).name()));
    ui->verLabel->setStyleSheet(QStringLiteral("background:transparent;color:%1;font-size:12pt;")
                                    .arg(palette.color(Role::Text).name()));

    // What the service named at sign-in; until then the program counts as
    // current.
    showOutcome(updatecheck::outcomeForOffered(AppInfo::instance().app_version, currentVersion));
    connect(ui->checkUpdateButton, &QPushButton::clicked, this, &Hx2UpdateDialog::checkForUpdate);
}

Hx2UpdateDialog::~Hx2UpdateDialog() = default;

void Hx2UpdateDialog::setTransferTimeout(int ms)
{
    timeoutMs = ms;
}

void Hx2UpdateDialog::checkForUpdate()
{
    // Drops the handler of the previous check. Deleting it disconnects its signals, so only the
    // new request's reply reaches the label.
    delete request;
    request = new HttpHandler(this);
    // Zero, the default, leaves the handler's own limit in place.
    if (timeoutMs > 0)
        request->setTransferTimeout(timeoutMs);
    connect(request, &HttpHandler::success, this, [this](const QString &content) {
        const updatecheck::Outcome outcome = updatecheck::outcomeOfReply(content, currentVersion);
        if (outcome.kind == updatecheck::Outcome::ServiceFailed)
            blog(LOG_WARNING, "[HX2] update check: the service named no version");
        showOutcome(outcome);
    });
    connect(request, &HttpHandler::failed, this, [this](const QString &error) {
        blog(LOG_WARNING, "[HX2] update check failed: %s", logText(error).constData());
        showOutcome({updatecheck::Outcome::NetworkFailed, QString()});
    });
    // Shown before sending, so the button is disabled while the request is in flight. Whichever
    // outcome arrives enables it again.
    showOutcome({updatecheck::Outcome::Checking, QString()});
    request->setRawHeader(QStringLiteral("token"), config.accountToken());
    request->get(config.host() + QStringLiteral("/screen/app/main"));
}

void Hx2UpdateDialog::showOutcome(const updatecheck::Outcome &outcome)
{
    ui->verLabel->setText(updatecheck::text(outcome, currentVersion));
    ui->checkUpdateButton->setEnabled(outcome.kind != updatecheck::Outcome::Checking);
}
