#include "fontfallback.h"

#include <QFont>
#include <QStringList>

namespace fontfallback {

void install()
{
    // Tried in order; fontconfig resolves whatever is left.
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei UI"),
                               {QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("Droid Sans Fallback")});
}

} // namespace fontfallback
