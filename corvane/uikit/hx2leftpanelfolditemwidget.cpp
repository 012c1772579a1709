/*
 * Builds a section header from its designer form, colouring the bold title with the theme's text
 * role and showing the add button only when asked. A press on the add button is passed on as
 * addAction. A press on the fold button runs flip, which inverts the open state (true at
 * construction), swaps the fold icon, shows or hides the content widget and emits toggled with the
 * new state.
 */
#include "hx2leftpanelfolditemwidget.h"
#include "ui_hx2leftpanelfolditemwidget.h"

#include "themestore.h"

#include <QPushButton>

namespace {

// Only flip sets this icon, so until the first press the fold button keeps whatever icon setupUi
// gave it.
QIcon foldIcon(bool open)
{
    return QIcon(open ? QStringLiteral(":/res/img2/item_open.png")
                      : QStringLiteral(":/res/img2/item_close.png"));
}

} // namespace

Hx2LeftPanelFoldItemWidget::Hx2LeftPanelFoldItemWidget(const QString &title, QWidget *content,
                                                       bool withAdd, QWidget *parent)
    : QWidget(parent), ui(new Ui::Hx2LeftPanelFoldItemWidgetClass), content(content),
      withAdd(withAdd)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("foldItem"));
    ui->nameLabel->setText(title);
    ui->nameLabel->setStyleSheet(QStringLiteral("font-weight: bold; color: %1; padding: 4px 0px;")
                                     .arg(ThemeStore::instance().color(Role::Text).name()));
    ui->addButton->setVisible(withAdd);
    connect(ui->addButton, &QPushButton::clicked, this, &Hx2LeftPanelFoldItemWidget::addAction);
    connect(ui->foldButton, &QPushButton::clicked, this, &Hx2LeftPanelFoldItemWidget::flip);
}

Hx2LeftPanelFoldItemWidget::~Hx2LeftPanelFoldItemWidget() = default;

QPushButton *Hx2LeftPanelFoldItemWidget::addButton() const
{
    // Gives null instead of the hidden button, so a caller cannot show an add button the header
    // was built without.
    return withAdd ? ui->addButton : nullptr;
}

QPushButton *Hx2LeftPanelFoldItemWidget::foldButton() const
{
    return ui->foldButton;
}

void Hx2LeftPanelFoldItemWidget::flip()
{
    open = !open;
    ui->foldButton->setIcon(foldIcon(open));
    // A null content still toggles the state and emits the signal; there is just nothing to show
    // or hide.
    if (content)
        content->setVisible(open);
    Q_EMIT toggled(open);
}
