/*
 * Escapes and cuts outside text per code point. The text is turned into UCS-4, so a character
 * outside the basic plane counts once; needsEscape picks the characters to rewrite and escape
 * chooses their written form.
 */
#include "logtext.h"

#include <QVector>

namespace {

bool needsEscape(uint code)
{
    // C0 and C1 controls, DEL, the Unicode line and paragraph separators,
    // and the marks that turn the direction of what follows.
    return code < 0x20 || (code >= 0x7f && code < 0xa0) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0x200e || code == 0x200f;
}

QString escape(uint code)
{
    switch (code) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (code < 0x100)
        return QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
}

} // namespace

QByteArray logText(const QString &text, int maxChars)
{
    const QVector<uint> codes = text.toUcs4();
    QString out;
    out.reserve(qMin(codes.size(), maxChars) + 8);
    int shown = 0;
    for (const uint code : codes) {
        // Checked before each character is added, so the ellipsis appears only when more remains:
        // 83 characters cut at 83 come back whole.
        if (shown >= maxChars) {
            out += QChar(0x2026);
            break;
        }
        if (needsEscape(code))
            out += escape(code);
        else
            out += QString::fromUcs4(&code, 1);
        ++shown;
    }
    return out.toUtf8();
}

bool hasControlCharacters(const QString &text)
{
    for (const uint code : text.toUcs4())
        if (needsEscape(code))
            return true;
    return false;
}
