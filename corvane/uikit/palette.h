#pragma once

// The seven colour palettes of the interface, 25 roles each.

#include <QColor>
#include <QString>

#include <array>

enum class Role {
    Border = 0,         // window and dialog borders
    Window = 1,         // window background
    Separator = 2,      // line under a dialog's title bar
    Field = 3,          // the material panels' combo boxes
    TitleA = 4,         // main title-bar gradient, right end
    TitleB = 5,         // main title-bar gradient, left end
    DialogTitleA = 9,   // dialog title-bar gradient
    DialogTitleB = 10,
    Panel = 11,         // panels and dialog fill
    Text = 12,
    SecondaryText = 13,
    AccentText = 15,    // text on accent backgrounds
    Accent = 16,        // checked and primary elements
    Item = 17,          // material and screen items
    Login = 19,         // the login dialog
    Control = 20,       // buttons, search fields, combo boxes
    ControlHighlight = 21,
    ItemHighlight = 22,
    ItemExtra = 23,     // the output item
    Overlay = 24,       // toast background, translucent
};

class Palette {
public:
    static constexpr int roleCount = 25;

    // The palette of a theme id; unknown ids (and "default") give the
    // default palette.
    static Palette forTheme(const QString &themeId);

    QColor color(Role role) const { return colors[size_t(role)]; }
    QColor color(int role) const { return colors.at(size_t(role)); }

private:
    std::array<QColor, roleCount> colors;
};
