// The shortcut field and the numeric field of the screen settings dialog,
// driven by key presses and clicks.

#include "hx2editline.h"
#include "hx2editlinefilter.h"

#include "testsupport/qtprinters.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// One key press on the shortcut field: the text before it, the key and modifiers sent, and the
// text expected after it.
struct KeyCase {
    const char *before;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *after;
};

// Each case starts from its own text, so a refused key must leave "Ctrl+A" as it was, and
// Backspace or Delete must empty it.
const KeyCase keyCases[] = {
    {"", Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+5"},
    {"", Qt::Key_A, Qt::AltModifier | Qt::ControlModifier, "Ctrl+Alt+A"},
    {"Ctrl+A", Qt::Key_Z, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier,
     "Ctrl+Shift+Alt+Z"},
    {"Ctrl+A", Qt::Key_5, Qt::NoModifier, "Ctrl+A"},  // no modifier: nothing typed
    {"Ctrl+A", Qt::Key_F1, Qt::ControlModifier, "Ctrl+A"}, // not a letter or digit
    {"Ctrl+A", Qt::Key_Backspace, Qt::NoModifier, ""},
    {"Ctrl+A", Qt::Key_Delete, Qt::NoModifier, ""},
};

} // namespace

TEST(Hx2EditLineFilter, KeyPressesBecomeShortcutTexts)
{
    QLineEdit edit;
    // Parented to the edit, the filter is deleted together with it.
    edit.installEventFilter(new Hx2EditLineFilter(&edit));
    for (const KeyCase &c : keyCases) {
        edit.setText(QString::fromUtf8(c.before));
        QTest::keyClick(&edit, c.key, c.modifiers);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.after))
            << c.before << " + key " << c.key << " modifiers " << int(c.modifiers);
    }
}

TEST(Hx2EditLineFilter, WindowShortcutDoesNotFireWhileTheFieldHasTheFocus)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(edit);
    edit->installEventFilter(new Hx2EditLineFilter(edit));
    QShortcut shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+5")), &window);
    QSignalSpy fired(&shortcut, &QShortcut::activated);
    window.show();
    window.activateWindow();
    // A shortcut only matches in an active window, so without this the zero count below would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    // The same combination the window shortcut is bound to.
    QTest::keyClick(edit, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);

    EXPECT_EQ(edit->text(), QStringLiteral("Ctrl+Shift+5"));
    EXPECT_EQ(fired.count(), 0);
}

TEST(Hx2EditLine, ButtonsStepWithinTheRangeAndReportOncePerPress)
{
    Hx2EditLine line;
    line.setRange(-2, 3);
    QSignalSpy reported(&line, &Hx2EditLine::changeValue);
    auto *minus = line.findChild<QPushButton *>(QStringLiteral("minusButton"));
    auto *plus = line.findChild<QPushButton *>(QStringLiteral("plusButton"));
    ASSERT_TRUE(minus && plus);

    line.setValue(-1);
    // setValue(-1) has already reported through textChanged, which must not be counted as a press.
    reported.clear();
    minus->click();
    minus->click(); // at the minimum: stays there and says so
    EXPECT_EQ(line.value(), -2);
    ASSERT_EQ(reported.count(), 2);
    EXPECT_EQ(reported[0][0].toInt(), -2);
    EXPECT_EQ(reported[1][0].toInt(), -2);

    line.setValue(3);
    reported.clear();
    plus->click();
    EXPECT_EQ(line.value(), 3);
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported[0][0].toInt(), 3);

    // Typed text is reported as its number.
    reported.clear();
    // Clearing reports 0, which is why the spy was cleared before this and only the last report is
    // checked.
    line.lineEdit()->clear();
    // The lone "-" typed first reads as 0; only the full "-1" gives the last report.
    QTest::keyClicks(line.lineEdit(), QStringLiteral("-1"));
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last()[0].toInt(), -1);
    EXPECT_EQ(line.value(), -1);
}
