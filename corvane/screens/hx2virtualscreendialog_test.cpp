// The screen settings dialog as the operator uses it: a taken shortcut is
// refused as it is typed, refused input keeps the dialog open.

#include "hx2virtualscreendialog.h"

#include "store/configstore.h"

#include "testsupport/qtprinters.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// A stored list of two screens, where the second is edited and the first owns Ctrl+Alt+1.
TEST(Hx2VirtualScreenDialog, TakenShortcutIsEmptiedAndRefusedNamesKeepTheDialogOpen)
{
    QTemporaryDir dir;
    ConfigStore store(dir.filePath(QStringLiteral("store")), dir.filePath(QStringLiteral("program")));
    // Each entry is name, x, y, width, height, brightness, shortcut; the second entry has no
    // shortcut.
    store.setValue(QStringLiteral("VirtualScreen"),
                   QStringLiteral("大厅,0,0,1920,1080,100,Ctrl+Alt+1;左墙,100,50,800,600,90,;"));
    QStringList boxes;
    const ScreenRecord wall = store.virtualScreens()[1];
    // Collects every message as "title|text" and answers true, so no real box opens.
    Hx2VirtualScreenDialog dialog(&store, &wall, [&](const MessageRequest &box) {
        boxes << box.title + QLatin1Char('|') + box.text;
        return true;
    });
    QSignalSpy saved(&dialog, &Hx2VirtualScreenDialog::loadScreen);
    dialog.show();
    auto *shortcut = dialog.findChild<QLineEdit *>(QStringLiteral("shortcutLineEdit"));
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("nameLineEdit"));
    auto *enter = dialog.findChild<QPushButton *>(QStringLiteral("enterButton"));
    ASSERT_TRUE(shortcut && name && enter);

    // Taken by the other screen: refused at once and the field emptied.
    QTest::keyClick(shortcut, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shortcut->text(), QString());
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "快捷键冲突|快捷键 Ctrl+Alt+1 已被虚拟屏幕 \"大厅\" 使用，请设置不同的快捷键。")});
    // A free shortcut stays in the field.
    QTest::keyClick(shortcut, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shortcut->text(), QStringLiteral("Ctrl+Alt+2"));

    boxes.clear();
    // The first screen's name is refused on save, with no loadScreen and the dialog still open.
    name->setText(QStringLiteral("大厅"));
    enter->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("提示|屏幕名称已存在!")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(saved.count(), 0);

    // A new name saves and closes.
    name->setText(QStringLiteral("右墙"));
    enter->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(dialog.savedRecord().name, QStringLiteral("右墙"));
    // Only the edited entry changes: its new name and shortcut are written, and its rectangle and
    // brightness stay as they were.
    EXPECT_EQ(store.value(QStringLiteral("VirtualScreen")),
              QStringLiteral("大厅,0,0,1920,1080,100,Ctrl+Alt+1;右墙,100,50,800,600,90,Ctrl+Alt+2;"));
}
