/*
 * Builds a shortcut text from a key press and swaps it in for the press on a line edit. Every key
 * press on a watched line edit is used up here: it either sets the shortcut text, empties the
 * field, or does nothing. ShortcutOverride is accepted, so the field takes the key before any
 * window shortcut sees it. Objects that are not line edits pass through untouched.
 */
#include "hx2editlinefilter.h"

#include <QKeyEvent>
#include <QLineEdit>

QString Hx2EditLineFilter::shortcutText(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers held = event.modifiers();
    // Shift, Ctrl or Alt must be held; a bare key gives no text.
    if (!(held & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return QString();
    const int key = event.key();
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    if (!letter && !digit)
        return QString();
    QString text;
    // The order is fixed as Ctrl, Shift, Alt, whatever the order the keys were pressed in, e.g.
    // Alt+Ctrl+A gives "Ctrl+Alt+A".
    if (held & Qt::ControlModifier)
        text += QLatin1String("Ctrl+");
    if (held & Qt::ShiftModifier)
        text += QLatin1String("Shift+");
    if (held & Qt::AltModifier)
        text += QLatin1String("Alt+");
    // Qt's codes of letters and digits are their upper-case characters.
    return text + QChar(key);
}

bool Hx2EditLineFilter::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the field takes the key, no shortcut fires
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);

    const auto *press = static_cast<QKeyEvent *>(event);
    const QString text = shortcutText(*press);
    if (!text.isEmpty())
        edit->setText(text);
    else if (press->key() == Qt::Key_Backspace || press->key() == Qt::Key_Delete)
        edit->clear();
    // true for every key, also unused ones, so the line edit never inserts typed characters.
    return true;
}
