/*
 * Shows one screen record as a 70-pixel row. The constructor hides the unused widgets, gives the
 * delete button only to non-physical screens, and colours the labels from the theme once. The
 * switch state lives in on. showSwitch redraws both switch icons from it, and setSwitch changes it
 * and, unless blocked, emits statusAction. updateRecord replaces the record and shows its name and
 * size again. paintEvent fills the background from the current theme on each paint.
 */
#include "hx2screenitemwidget.h"
#include "ui_hx2screenitemwidget.h"

#include "uikit/themestore.h"

#include <QIcon>
#include <QPainter>

Hx2ScreenItemWidget::Hx2ScreenItemWidget(const ScreenRecord &record, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Hx2ScreenItemWidgetClass>()), screen(record)
{
    ui->setupUi(this);
    setFixedHeight(70);
    // These parts of the form are kept hidden in every row.
    for (QWidget *unused : {static_cast<QWidget *>(ui->lineLabel),
                            static_cast<QWidget *>(ui->relLabel), ui->cmdWidget})
        unused->hide();
    ui->settingButton2->setIcon(QIcon(QStringLiteral(":/res/img2/setting.png")));
    ui->removeButton->setIcon(QIcon(QStringLiteral(":/res/img2/del.png")));
    // A physical screen has no delete button.
    ui->removeButton->setVisible(!screen.physical);

    // Label colours are read here only, while the background colour is read again on each paint.
    const QString text = ThemeStore::instance().palette().color(Role::Text).name();
    ui->nameLabel->setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(text));
    ui->sizeLabel->setStyleSheet(
        QStringLiteral("background:transparent;color:%1;")
            .arg(ThemeStore::instance().palette().color(Role::SecondaryText).name()));
    showRecord();
    showSwitch();

    // A click flips the state and always emits statusAction, since signals are not blocked here.
    connect(ui->switchButton, &QPushButton::clicked, this, [this] { setSwitch(!on, false); });
    connect(ui->settingButton2, &QPushButton::clicked, this, &Hx2ScreenItemWidget::settingAction);
    connect(ui->removeButton, &QPushButton::clicked, this, &Hx2ScreenItemWidget::deleteAction);
}

Hx2ScreenItemWidget::~Hx2ScreenItemWidget() = default;

QPushButton *Hx2ScreenItemWidget::switchButton() const
{
    return ui->switchButton;
}

QPushButton *Hx2ScreenItemWidget::settingButton() const
{
    return ui->settingButton2;
}

QPushButton *Hx2ScreenItemWidget::deleteButton() const
{
    return ui->removeButton;
}

void Hx2ScreenItemWidget::setSwitch(bool state, bool blockSignals)
{
    on = state;
    showSwitch();
    if (!blockSignals)
        Q_EMIT statusAction(on);
}

void Hx2ScreenItemWidget::updateRecord(const ScreenRecord &record)
{
    screen = record;
    showRecord();
}

void Hx2ScreenItemWidget::showRecord()
{
    ui->nameLabel->setText(screen.name);
    // Width and height come from the record, not from the monitor.
    ui->sizeLabel->setText(QStringLiteral("尺寸 %1×%2").arg(screen.width).arg(screen.height));
}

void Hx2ScreenItemWidget::showSwitch()
{
    ui->nameIconLabel->setPixmap(
        QIcon(on ? QStringLiteral(":/res/img2/screen_open.png") : QStringLiteral(":/res/img2/screen_close.png"))
            .pixmap(16, 16));
    ui->switchButton->setIcon(QIcon(on ? QStringLiteral(":/res/img2/checkbox_open.png")
                                       : QStringLiteral(":/res/img2/checkbox_close.png")));
}

void Hx2ScreenItemWidget::paintEvent(QPaintEvent *)
{
    const ThemeStore &theme = ThemeStore::instance();
    // The theme with id "lmblack" fills rows with ControlHighlight; every other theme uses
    // Control.
    const Role fill = theme.themeId() == QLatin1String("lmblack") ? Role::ControlHighlight : Role::Control;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.palette().color(fill));
    // With RelativeSize the radii are percent of half the side: for a 300×70 row that is 7.5 px
    // across and 1.75 px down.
    painter.drawRoundedRect(rect(), 5, 5, Qt::RelativeSize);
}
