#pragma once

// Translation of libobs interaction events into Qt terms.

#include <Qt>
#include <QString>

#include <cstdint>

namespace inputmapping {

// INTERACT_* modifier bits -> Qt keyboard modifiers.
Qt::KeyboardModifiers keyboardModifiers(uint32_t modifiers);
// INTERACT_MOUSE_* bits -> buttons held.
Qt::MouseButtons mouseButtons(uint32_t modifiers);
// MOUSE_LEFT / MOUSE_MIDDLE / MOUSE_RIGHT -> Qt button.
Qt::MouseButton mouseButton(int32_t type);

// The Qt key of a key event: from the X keysym for keys without text
// (arrows, Enter, Backspace, F-keys, ...), else from the text's first
// character.
int qtKey(uint32_t keysym, const QString &text);

} // namespace inputmapping
