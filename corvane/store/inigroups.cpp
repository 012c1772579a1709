/*
 * Cuts one group out of INI text by plain string search, from the first "[name]" up to the newline
 * before the next header, or to the end of the text.
 */
#include "inigroups.h"

namespace inigroups {

QString removeGroup(const QString &text, const QString &name)
{
    const QString header = QLatin1Char('[') + name + QLatin1Char(']');
    const int start = text.indexOf(header);
    if (start < 0)
        return text;
    const int next = text.indexOf(QStringLiteral("\n["), start + header.size());
    if (next >= 0)
        return text.left(start) + text.mid(next);
    return text.left(start).trimmed() + QLatin1Char('\n');
}

} // namespace inigroups
