/*
 * Builds one output row from its generated form, colours it from the current theme, and keeps the
 * switch, its icons, the name label's colour and the painted fill in step with the on flag. An
 * operator toggle runs the toggled lambda, which stores on, redraws through showState and emits
 * statusAction. setState takes the same redraw path with the button's signals blocked, so it never
 * emits. The copy button shows a toast and puts the stored sender name on the clipboard.
 */
#include "hx2outputitemwidget.h"
#include "ui_hx2outputitemwidget.h"

#include "outputrowlooks.h"

#include "uikit/hxtoast.h"
#include "uikit/themestore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QSignalBlocker>

Hx2OutputItemWidget::Hx2OutputItemWidget(bool state, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Hx2OutputItemWidgetClass>()), on(state)
{
    ui->setupUi(this);
    const ThemeStore &theme = ThemeStore::instance();
    const Palette &palette = theme.palette();
    // Outside the rounded corners the panel shows.
    QPalette background = this->palette();
    background.setColor(QPalette::Window, palette.color(Role::Panel));
    setPalette(background);
    // With auto-fill, Qt paints the Window colour first, so the rounded rect from paintEvent lands
    // on the panel colour and the corners show the panel.
    setAutoFillBackground(true);

    ui->horizontalWidget_2->setStyleSheet(
        QStringLiteral("background-color: %1; border-radius:5px;")
            .arg(palette.color(outputrowlooks::sourceBoxRole(theme.themeId())).name()));
    const QString text = QStringLiteral("background:transparent;color:%1;");
    ui->label_3->setStyleSheet(text.arg(palette.color(Role::SecondaryText).name()));
    ui->sourceNameLabel->setStyleSheet(text.arg(palette.color(Role::Text).name()));
    ui->copyButton->setIcon(QIcon(QStringLiteral(":/res/img2/copy.png")));

    // The switch is checked before the toggled connection exists, so the initial state emits no
    // statusAction.
    ui->switchButton->setChecked(on);
    showState();

    // Only toggles that happen after construction reach this lambda, and setState blocks them. The
    // signal carries 1 or 0 rather than the bool.
    connect(ui->switchButton, &QPushButton::toggled, this, [this](bool checked) {
        on = checked;
        showState();
        Q_EMIT statusAction(on ? 1 : 0);
    });
    connect(ui->copyButton, &QPushButton::clicked, this, &Hx2OutputItemWidget::copySourceName);
}

Hx2OutputItemWidget::~Hx2OutputItemWidget() = default;

QPushButton *Hx2OutputItemWidget::switchButton() const
{
    return ui->switchButton;
}

QPushButton *Hx2OutputItemWidget::copyButton() const
{
    return ui->copyButton;
}

void Hx2OutputItemWidget::setLabel(const QString &text)
{
    ui->nameLabel->setText(text);
}

void Hx2OutputItemWidget::setSourceName(const QString &name)
{
    source = name;
    ui->sourceNameLabel->setText(name);
}

void Hx2OutputItemWidget::setState(bool state)
{
    // Blocking the button keeps setChecked from running the toggled lambda, so no statusAction is
    // sent. showState is called directly instead.
    const QSignalBlocker blocker(ui->switchButton);
    on = state;
    ui->switchButton->setChecked(on);
    showState();
}

void Hx2OutputItemWidget::showState()
{
    ui->switchButton->setIcon(QIcon(on ? QStringLiteral(":/res/img2/checkbox_open.png")
                                       : QStringLiteral(":/res/img2/checkbox_close.png")));
    ui->nameIconLabel->setPixmap(
        QIcon(on ? QStringLiteral(":/res/img2/screen_open.png")
                 : QStringLiteral(":/res/img2/screen_close.png"))
            .pixmap(16, 16));
    // The label stays readable on the fill of a running output.
    const Palette &palette = ThemeStore::instance().palette();
    ui->nameLabel->setStyleSheet(QStringLiteral("background:transparent;color:%1;")
                                     .arg(palette.color(on ? Role::AccentText : Role::Text).name()));
    // update repaints the fill, whose role paintEvent picks from on.
    update();
}

void Hx2OutputItemWidget::copySourceName()
{
    // The toast's parent is the row's top-level window, and the toast is not deleted here. The
    // clipboard is set after the toast is shown.
    auto *toast = new HxToast(source + QStringLiteral("复制成功"), window());
    toast->show();
    QGuiApplication::clipboard()->setText(source);
}

void Hx2OutputItemWidget::paintEvent(QPaintEvent *)
{
    const ThemeStore &theme = ThemeStore::instance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.palette().color(outputrowlooks::fillRole(theme.themeId(), on)));
    // With Qt::RelativeSize the radii are percentages of half the width and height. For example, a
    // 200x40 row gets corners of 5 by 1 pixels.
    painter.drawRoundedRect(rect(), 5, 5, Qt::RelativeSize);
}
