/*
 * Builds one web-page row from its record and keeps its buttons in step with the row's state. A
 * click on the act button goes to pressAct, which reads the act property that refreshLook last set
 * to choose between pause and play. The open button forwards as openAction, and the remove button
 * emits removeAction with the record's id. refreshLook asks FileItemRules for the look of a web
 * page in the row's current playing, selected, hovered and removable state and theme.
 */
#include "hx2webfileitemwidget.h"

#include "ui_hx2webfileitemwidget.h"

#include "fileitemrules.h"

#include "uikit/themestore.h"

#include <QPointer>

Hx2WebFileItemWidget::Hx2WebFileItemWidget(const Hx2FileItemInfo &item, QWidget *parent)
    : MaterialRow(parent), ui(std::make_unique<Ui::Hx2WebFileItemWidgetClass>()), record(item)
{
    ui->setupUi(this);
    ui->numButton->setText(QString::number(record.position));
    ui->nameLabel->setText(record.name);
    ui->nameLabel->setToolTip(record.path);
    ui->nameLabel->setMaximumWidth(100);
    ui->openButton->setIcon(QIcon(QStringLiteral(":/res/img2/setting.png")));
    ui->removeButton->setIcon(QIcon(QStringLiteral(":/res/img2/del.png")));
    refreshLook();

    connect(ui->actButton, &QPushButton::clicked, this, [this]() { pressAct(false); });
    connect(ui->openButton, &QPushButton::clicked, this, &Hx2WebFileItemWidget::openAction);
    connect(ui->removeButton, &QPushButton::clicked, this,
            [this]() { emit removeAction(record.id); });
}

Hx2WebFileItemWidget::~Hx2WebFileItemWidget() = default;

void Hx2WebFileItemWidget::pressAct(bool fromDoubleClick)
{
    // A play or pause handler may delete this row; the QPointer tells whether doubleClicked can
    // still be emitted on it afterwards.
    QPointer<Hx2WebFileItemWidget> alive(this);
    if (ui->actButton->property("act").toString() == QLatin1String("pause"))
        emit pauseAction();
    else
        emit playAction();
    if (fromDoubleClick && alive)
        emit doubleClicked();
}

void Hx2WebFileItemWidget::setPosition(int position)
{
    // The record is updated as well as the label, so info() reports the new position.
    record.position = position;
    ui->numButton->setText(QString::number(position));
}

void Hx2WebFileItemWidget::refreshLook()
{
    const ThemeStore &theme = ThemeStore::instance();
    const ItemLook look = FileItemRules::look({MaterialType::WebPage, 0, isPlaying(),
                                               isSelected(), isHovered(), isRemovable(),
                                               theme.themeId()});
    const Palette &palette = theme.palette();

    ui->actButton->setIcon(QIcon(look.actIcon));
    ui->actButton->setProperty("act", look.act);
    ui->numButton->setVisible(look.numberVisible);
    ui->actButton->setVisible(look.actVisible);
    ui->removeButton->setVisible(look.removeVisible);
    // The open button follows isPlaying directly rather than the look, so only the playing row
    // offers the page browser.
    ui->openButton->setVisible(isPlaying());
    setStyleSheet(FileItemRules::rowStyle(palette.color(look.textRole)));
    setBackgroundColour(look.background ? palette.color(*look.background)
                                        : QColor(Qt::transparent));
}
