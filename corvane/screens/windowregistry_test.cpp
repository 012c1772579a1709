/*
 * Checks four behaviours: registering a name again replaces its window; a deleted window
 * disappears from windows() and takeWindow(); a take without remove leaves the entry in place; and
 * forget() drops a window under all of its names.
 */
#include "windowregistry.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(WindowRegistry, ReplacesTakesAndForgetsDeletedWindows)
{
    WindowRegistry registry;
    QWidget a, b;
    auto *gone = new QWidget;
    registry.registerWindow(QStringLiteral("2"), &a);
    registry.registerWindow(QStringLiteral("2"), &b); // replaces
    registry.registerWindow(QStringLiteral("1"), gone);
    registry.registerWindow(QStringLiteral("3"), &a);
    delete gone;
    // Name order "1", "2", "3": "1" is deleted, "2" now holds b and "3" holds a.
    EXPECT_EQ(registry.windows(), (QList<QWidget *>{&b, &a}));
    EXPECT_EQ(registry.takeWindow(QStringLiteral("2"), false), &b);
    EXPECT_EQ(registry.takeWindow(QStringLiteral("2"), true), &b);
    EXPECT_EQ(registry.takeWindow(QStringLiteral("2"), false), nullptr);
    EXPECT_EQ(registry.takeWindow(QStringLiteral("1"), false), nullptr);
    registry.registerWindow(QStringLiteral("4"), &a);
    registry.forget(&a); // under every name
    EXPECT_EQ(registry.windows(), QList<QWidget *>());
}
