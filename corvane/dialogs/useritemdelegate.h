#pragma once

// Draws the accounts of the login dialog's chooser with a delete mark at the
// right end of each row; a press on the mark reports the row's account.

#include <QStyledItemDelegate>

#include <functional>

class UserItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using DeleteCallback = std::function<void(const QString &account)>;

    UserItemDelegate(DeleteCallback onDelete, QObject *parent = nullptr);

    static constexpr int rowHeight = 48;
    // Where the mark is drawn, and where a press hits it, in a row.
    static QRect markRect(const QRect &row);
    static QRect hitRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    DeleteCallback onDelete;
};
