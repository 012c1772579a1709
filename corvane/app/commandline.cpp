#include "commandline.h"

namespace commandline {

std::optional<QString> hostOverride(const QStringList &arguments)
{
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("-c"))
            return arguments[i + 1];
    }
    return std::nullopt;
}

QString argumentsLine(const QStringList &arguments)
{
    return arguments.mid(1).join(QLatin1Char(' '));
}

} // namespace commandline
