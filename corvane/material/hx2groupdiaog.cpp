/*
 * Dialog that names a new material category or edits the one passed in, working on a copy held in
 * edited. Pressing enter hands the library's categories, that copy, the typed name and ids to
 * CategoryRules::save. An unchanged result just closes the dialog, and an empty or taken name
 * shows a toast and keeps it open. A saved category is written through the store, announced with
 * addGroupAction and accepted.
 */
#include "hx2groupdiaog.h"
#include "ui_hx2groupdiaog.h"

#include "store/configstore.h"
#include "uikit/hxtoast.h"
#include "uikit/stylesheets.h"
#include "uikit/themestore.h"

Hx2GroupDiaog::Hx2GroupDiaog(ConfigStore *store, const Hx2FileCategory *category,
                             const QString &title, QWidget *parent)
    : FramelessDialog(parent), ui(std::make_unique<Ui::Hx2GroupDiaogClass>()), store(store)
{
    ui->setupUi(this);
    // A null category opens the dialog for a new one: edited stays empty and so does the name
    // field.
    if (category)
        edited = *category;
    setWindowTitle(title);
    ui->titleLabel->setText(title);
    if (edited)
        ui->nameLineEdit->setText(edited->name);

    const Palette &palette = ThemeStore::instance().palette();
    const QString text = palette.color(Role::Text).name();
    ui->titleLabel->setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(text));
    ui->nameLabel->setStyleSheet(QStringLiteral("color:%1;").arg(text));
    ui->cancelButton->setStyleSheet(stylesheets::dialogCancelButtonStyle(palette));
    ui->enterButton->setStyleSheet(stylesheets::dialogEnterButtonStyle(palette));
    setTitleBar(ui->titleBarWidget,
                {palette.color(Role::DialogTitleA), palette.color(Role::DialogTitleB), 0, false});
    setFixedSize(360, 200);

    connect(ui->enterButton, &QPushButton::clicked, this, &Hx2GroupDiaog::save);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

Hx2GroupDiaog::~Hx2GroupDiaog() = default;

void Hx2GroupDiaog::save()
{
    MaterialLibrary &library = store->materials();
    const CategoryRules::Result result = CategoryRules::save(
        library.categories, edited ? &*edited : nullptr, ui->nameLineEdit->text(), ids);
    switch (result.outcome) {
    case CategoryRules::Outcome::Unchanged:
        accept();
        return;
    case CategoryRules::Outcome::EmptyName:
    case CategoryRules::Outcome::NameTaken:
        (new HxToast(CategoryRules::message(result.outcome), this))->show();
        return;
    case CategoryRules::Outcome::Saved:
        store->saveMaterials();
        Q_EMIT addGroupAction(result.category);
        accept();
        return;
    }
}
