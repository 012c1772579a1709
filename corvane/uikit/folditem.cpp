/*
 * Builds a fold header from a checkable, flat button, with an optional add button on its right.
 * Checking or unchecking the header swaps its arrow icon and shows or hides the content widget it
 * was given, then re-emits the state as toggled. Clicks on the add button are forwarded as
 * addClicked. The header starts checked, that is open.
 */
#include "folditem.h"

#include "themestore.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Down arrow while open, forward arrow while folded.
QIcon arrow(bool open)
{
    return QIcon(open ? QStringLiteral(":/res/img2/arrow-down.png")
                      : QStringLiteral(":/res/img2/forward02.png"));
}

} // namespace

FoldItem::FoldItem(const QString &title, QWidget *content, bool withAdd, QWidget *parent)
    : QWidget(parent), header(new QPushButton(title, this))
{
    setObjectName(QStringLiteral("foldItem"));
    header->setObjectName(QStringLiteral("foldHeader"));
    header->setCheckable(true);
    // This runs before the toggled connection below, so nothing fires now and the content keeps
    // whatever visibility it already has.
    header->setChecked(true);
    header->setIcon(arrow(true));
    header->setCursor(Qt::PointingHandCursor);
    header->setFocusPolicy(Qt::NoFocus);
    // The text colour is read from the theme once, here, and put into the style sheet.
    header->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none;"
                                         " text-align: left; font-weight: bold; color: %1;"
                                         " padding: 4px 0px; }")
                              .arg(ThemeStore::instance().color(Role::Text).name()));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the header all spare width, which keeps the 22 x 22 add button at the right
    // edge.
    layout->addWidget(header, 1);
    // Without the add button, add stays null, and addButton() returns null.
    if (withAdd) {
        add = new QPushButton(this);
        add->setObjectName(QStringLiteral("foldAddButton"));
        add->setIcon(QIcon(QStringLiteral(":/res/img2/add1.png")));
        add->setFixedSize(22, 22);
        add->setCursor(Qt::PointingHandCursor);
        add->setFocusPolicy(Qt::NoFocus);
        add->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        layout->addWidget(add);
        connect(add, &QPushButton::clicked, this, &FoldItem::addClicked);
    }

    connect(header, &QPushButton::toggled, this, [this, content](bool open) {
        header->setIcon(arrow(open));
        // content may be null; the icon then still flips and the signal is still sent.
        if (content)
            content->setVisible(open);
        Q_EMIT toggled(open);
    });
}

bool FoldItem::isOpen() const
{
    return header->isChecked();
}
