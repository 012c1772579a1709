/*
 * Maps libobs interaction modifier bits, mouse button codes and X keysyms to Qt modifier flags,
 * button flags and key codes. Each bit or code is tested on its own, so bits with no Qt
 * counterpart are ignored and unknown button codes give Qt::NoButton.
 */
#include "inputmapping.h"

#include <obs-interaction.h>

namespace inputmapping {

Qt::KeyboardModifiers keyboardModifiers(uint32_t m)
{
    Qt::KeyboardModifiers result;
    if (m & INTERACT_SHIFT_KEY)
        result |= Qt::ShiftModifier;
    if (m & INTERACT_CONTROL_KEY)
        result |= Qt::ControlModifier;
    if (m & INTERACT_ALT_KEY)
        result |= Qt::AltModifier;
    if (m & INTERACT_COMMAND_KEY)
        result |= Qt::MetaModifier;
    if (m & INTERACT_IS_KEY_PAD)
        result |= Qt::KeypadModifier;
    return result;
}

Qt::MouseButtons mouseButtons(uint32_t m)
{
    Qt::MouseButtons result;
    if (m & INTERACT_MOUSE_LEFT)
        result |= Qt::LeftButton;
    if (m & INTERACT_MOUSE_MIDDLE)
        result |= Qt::MiddleButton;
    if (m & INTERACT_MOUSE_RIGHT)
        result |= Qt::RightButton;
    return result;
}

Qt::MouseButton mouseButton(int32_t type)
{
    switch (type) {
    case MOUSE_LEFT:
        return Qt::LeftButton;
    case MOUSE_MIDDLE:
        return Qt::MiddleButton;
    case MOUSE_RIGHT:
        return Qt::RightButton;
    default:
        return Qt::NoButton;
    }
}

int qtKey(uint32_t keysym, const QString &text)
{
    // Searched before the text is looked at, so a key such as Return, whose text is "\r", still
    // maps to its named Qt key.
    static const struct {
        uint32_t keysym;
        int key;
    } table[] = {
        {0xff08, Qt::Key_Backspace}, {0xff09, Qt::Key_Tab},
        {0xfe20, Qt::Key_Backtab},   {0xff0d, Qt::Key_Return},
        {0xff8d, Qt::Key_Enter},     {0xff1b, Qt::Key_Escape},
        {0xffff, Qt::Key_Delete},    {0xff63, Qt::Key_Insert},
        {0xff50, Qt::Key_Home},      {0xff57, Qt::Key_End},
        {0xff55, Qt::Key_PageUp},    {0xff56, Qt::Key_PageDown},
        {0xff51, Qt::Key_Left},      {0xff52, Qt::Key_Up},
        {0xff53, Qt::Key_Right},     {0xff54, Qt::Key_Down},
        {0xffe1, Qt::Key_Shift},     {0xffe2, Qt::Key_Shift},
        {0xffe3, Qt::Key_Control},   {0xffe4, Qt::Key_Control},
        {0xffe9, Qt::Key_Alt},       {0xffea, Qt::Key_Alt},
        {0xffeb, Qt::Key_Meta},      {0xffec, Qt::Key_Meta},
        {0xffe5, Qt::Key_CapsLock},  {0x0020, Qt::Key_Space},
    };
    for (const auto &entry : table) {
        if (entry.keysym == keysym)
            return entry.key;
    }
    // The F keysyms are consecutive: 0xffc9 is 11 past 0xffbe, giving Qt::Key_F1 + 11, which is
    // F12.
    if (keysym >= 0xffbe && keysym <= 0xffd5) // F1 .. F24
        return Qt::Key_F1 + int(keysym - 0xffbe);
    // Uppercasing turns "a" into Qt::Key_A, since Qt's letter keys equal uppercase code points;
    // text from an input method with keysym 0 yields its first character, such as 0x4e2d.
    if (!text.isEmpty())
        return text.at(0).toUpper().unicode();
    // Latin-1 keysyms are their characters.
    if (keysym >= 0x20 && keysym <= 0xff)
        return QChar(ushort(keysym)).toUpper().unicode();
    // For example, keysym 0x12345 with no text ends here.
    return Qt::Key_unknown;
}

} // namespace inputmapping
