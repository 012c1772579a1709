#pragma once

// Text that came from outside (a service's reply, a file name, an address)
// made safe for one log line: control characters, line or paragraph
// separators and direction marks are written as escapes (\n, \x1b,
// \u2028, \u202e), so such text can neither split a line nor forge one, and the text is cut at a character
// (never inside one) when it is longer than maxChars, ending with "…".

#include <QByteArray>
#include <QString>

QByteArray logText(const QString &text, int maxChars = 300);

// Whether text holds a character that logText escapes.
bool hasControlCharacters(const QString &text);
