/*
 * Builds the add-a-web-page dialog from its form, themes its title, and wires the enter button to
 * save and the cancel and close buttons to reject. save hands the name, the address and a fresh id
 * to WebPageRules::save. A refused page shows the decision's error in a toast and the dialog stays
 * open. An accepted page is appended to the store's web list, written, announced through
 * addWebResourceItemAction, and the dialog is accepted.
 */
#include "hx2webdialog.h"

#include "ui_hx2webdialog.h"

#include "webpagerules.h"

#include "store/configstore.h"
#include "uikit/hxtoast.h"
#include "uikit/themestore.h"

#include <util/base.h>

Hx2WebDialog::Hx2WebDialog(const QString &title, ConfigStore *store, QWidget *parent)
    : FramelessDialog(parent), ui(std::make_unique<Ui::Hx2WebDialogClass>()), store(store)
{
    ui->setupUi(this);
    setWindowTitle(title);
    const Palette &palette = ThemeStore::instance().palette();
    ui->titleNameLabel->setText(title);
    ui->titleNameLabel->setStyleSheet(QStringLiteral("background:transparent;color:%1;")
                                          .arg(palette.color(Role::Text).name()));
    setTitleBar(ui->titleBarWidget,
                {palette.color(Role::DialogTitleA), palette.color(Role::DialogTitleB), 0, false});
    ui->enterButton->setDefault(true);

    connect(ui->enterButton, &QPushButton::clicked, this, &Hx2WebDialog::save);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

Hx2WebDialog::~Hx2WebDialog() = default;

void Hx2WebDialog::save()
{
    // A new id is drawn on every press of save, including presses that are refused.
    const WebPageDecision decision = WebPageRules::save(
        ui->nameLineEdit->text(), ui->urlLineEdit->text(), generateId(QStringLiteral("web"), 10));
    if (!decision.accepted) {
        new HxToast(decision.error, this);
        return;
    }
    store->materials().web.append(decision.record);
    // A failed write is only logged: the record stays in the in-memory list and is still
    // announced.
    if (!store->saveMaterials())
        blog(LOG_WARNING, "web page kept for this run only: the material file was not written");
    emit addWebResourceItemAction(decision.record);
    accept();
}
