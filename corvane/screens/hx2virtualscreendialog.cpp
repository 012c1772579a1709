/*
 * Edits an existing screen record or adds a new one through ScreenSettingsRules, which does the
 * checks and the writing to the store. fill puts rule fields into the widgets and fields() reads
 * them back. Rectangle and slider changes are forwarded at once as changeValue and lightChanged.
 * Each shortcut change is checked for conflicts. save lets the rules write the store, and on
 * success it keeps what was written, emits loadScreen and accepts. Any refusal goes to the
 * presenter, and the dialog stays open.
 */
#include "hx2virtualscreendialog.h"
#include "ui_hx2virtualscreendialog.h"

#include "hx2editlinefilter.h"

#include "store/configstore.h"
#include "uikit/stylesheets.h"
#include "uikit/themestore.h"

#include <QSignalBlocker>

Hx2VirtualScreenDialog::Hx2VirtualScreenDialog(ConfigStore *store, const ScreenRecord *record,
                                               MessagePresenter presenter, QWidget *parent)
    : FramelessDialog(parent),
      ui(std::make_unique<Ui::Hx2VirtualScreenDialogClass>()),
      store(store),
      presenter(std::move(presenter)),
      editing(record != nullptr)
{
    ui->setupUi(this);
    // When adding, original keeps a default-built record.
    if (record)
        original = *record;
    const QString title = editing ? QStringLiteral("编辑屏幕") : QStringLiteral("添加屏幕");
    setWindowTitle(title);
    ui->titleLabel->setText(title);
    ui->topSettingWidget->hide();
    // Reset exists only when editing and Cancel only when adding; the close button rejects in both
    // cases.
    ui->resetButton->setVisible(editing);
    ui->cancelButton->setVisible(!editing);
    // Parented to the dialog, the filter lives as long as the dialog does.
    ui->shortcutLineEdit->installEventFilter(new Hx2EditLineFilter(this));

    // Only editing narrows the ranges; a new screen keeps the field defaults of -9999 to 65535.
    if (editing) {
        ui->x->setRange(-9999, 9999);
        ui->y->setRange(-9999, 9999);
        ui->w->setRange(0, 9999);
        ui->h->setRange(0, 9999);
        fill(ScreenSettingsRules::fieldsOf(original));
        // A physical screen's name cannot be edited and is shown like a plain label.
        if (original.physical) {
            ui->nameLineEdit->setReadOnly(true);
            ui->nameLineEdit->setStyleSheet(QStringLiteral(
                "background-color:transparent;border:none;color:#FFFFFF;font-size:10pt;"));
        }
    } else {
        // A new screen starts with a size that can be seen.
        ScreenRecord fresh;
        fresh.width = 800;
        fresh.height = 600;
        fill(ScreenSettingsRules::fieldsOf(fresh));
    }
    // Styles are applied after fill; the connections follow, so filling reports no changes.
    applyLook();

    connect(ui->lightSlider, &QSlider::valueChanged, this, [this](int value) {
        ui->currentValueLabel->setText(QString::number(value));
        Q_EMIT lightChanged(value);
    });
    const struct {
        Hx2EditLine *field;
        ValueType type;
    } rectangle[] = {{ui->x, X}, {ui->y, Y}, {ui->w, Width}, {ui->h, Height}};
    for (const auto &entry : rectangle) {
        const ValueType type = entry.type;
        connect(entry.field, &Hx2EditLine::changeValue, this,
                [this, type](int v) { Q_EMIT changeValue(type, v); });
    }
    // Runs on every text change, so a taken shortcut is refused as soon as it is entered.
    connect(ui->shortcutLineEdit, &QLineEdit::textChanged, this,
            &Hx2VirtualScreenDialog::checkShortcut);
    connect(ui->resetButton, &QPushButton::clicked, this, &Hx2VirtualScreenDialog::reset);
    connect(ui->enterButton, &QPushButton::clicked, this, &Hx2VirtualScreenDialog::save);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

Hx2VirtualScreenDialog::~Hx2VirtualScreenDialog() = default;

void Hx2VirtualScreenDialog::applyLook()
{
    const Palette &palette = ThemeStore::instance().palette();
    const QString text = palette.color(Role::Text).name();
    ui->titleLabel->setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(text));
    ui->fieldsWidget->setStyleSheet(
        QStringLiteral("QLabel{color:%1;}"
                       "QLineEdit{background:%2;color:%1;border:1px solid %3;border-radius:4px;padding:0 6px;}"
                       "QPushButton{background:%4;color:%1;border:none;border-radius:4px;}")
            .arg(text, palette.color(Role::Field).name(), palette.color(Role::Border).name(),
                 palette.color(Role::Control).name()));
    ui->resetButton->setStyleSheet(stylesheets::dialogCancelButtonStyle(palette));
    ui->cancelButton->setStyleSheet(stylesheets::dialogCancelButtonStyle(palette));
    ui->enterButton->setStyleSheet(stylesheets::dialogEnterButtonStyle(palette));
    setTitleBar(ui->titleBarWidget,
                {palette.color(Role::DialogTitleA), palette.color(Role::DialogTitleB), 0, false});
    // The size is fixed after the styles, and the title bar uses the theme's two dialog title
    // colours.
    setFixedSize(420, 440);
}

ScreenSettingsRules::Fields Hx2VirtualScreenDialog::fields() const
{
    // Same field order as ScreenSettingsRules::Fields: name, x, y, width, height, brightness,
    // shortcut.
    return {ui->nameLineEdit->text(), ui->x->value(),           ui->y->value(),
            ui->w->value(),           ui->h->value(),           ui->lightSlider->value(),
            ui->shortcutLineEdit->text()};
}

void Hx2VirtualScreenDialog::fill(const ScreenSettingsRules::Fields &f)
{
    ui->nameLineEdit->setText(f.name);
    ui->x->setValue(f.x);
    ui->y->setValue(f.y);
    ui->w->setValue(f.width);
    ui->h->setValue(f.height);
    ui->lightSlider->setValue(f.brightness);
    // Read back from the slider, so the label shows the value after the slider's own range is
    // applied.
    ui->currentValueLabel->setText(QString::number(ui->lightSlider->value()));
    const QSignalBlocker quiet(ui->shortcutLineEdit); // the screen's own shortcut is no conflict
    ui->shortcutLineEdit->setText(f.shortcut);
}

void Hx2VirtualScreenDialog::refuse(const ScreenSettingsRules::Refusal &refusal)
{
    // With no presenter the refusal is not shown, but the caller still acts on it.
    if (presenter)
        presenter({this, refusal.title, refusal.text,
                   QLatin1String(ScreenSettingsRules::warningIcon), false});
}

void Hx2VirtualScreenDialog::checkShortcut(const QString &text)
{
    // The edited record (null when adding) and the name now typed go to the rules with the
    // shortcut.
    const auto conflict = ScreenSettingsRules::shortcutConflict(
        *store, text, editing ? &original : nullptr, ui->nameLineEdit->text());
    if (!conflict)
        return;
    refuse(*conflict);
    // Clearing sends an empty text through textChanged, so checkShortcut runs once more with "".
    ui->shortcutLineEdit->clear();
}

void Hx2VirtualScreenDialog::reset()
{
    // setValue only reports when the text changes, so the emits below announce the reset rectangle
    // even when it matches what is shown.
    fill(ScreenSettingsRules::resetFields(original));
    Q_EMIT changeValue(X, ui->x->value());
    Q_EMIT changeValue(Y, ui->y->value());
    Q_EMIT changeValue(Width, ui->w->value());
    Q_EMIT changeValue(Height, ui->h->value());
    // Sent after the four values, so a listener sees the finished rectangle.
    Q_EMIT resetScreen();
}

void Hx2VirtualScreenDialog::save()
{
    // Nothing is written here when the rules refuse.
    const ScreenSettingsRules::SaveResult result =
        ScreenSettingsRules::save(*store, editing ? &original : nullptr, fields());
    if (result.refusal) {
        refuse(*result.refusal);
        return;
    }
    saved = result.saved;
    // loadScreen comes before accept, so listeners can still read savedRecord while the dialog is
    // open.
    Q_EMIT loadScreen();
    accept();
}
