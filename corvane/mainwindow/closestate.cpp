#include "closestate.h"

QList<QPair<QString, QString>> CloseState::entries() const
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return {{QStringLiteral("bgType"), QString::number(bgType)},
            {QStringLiteral("bgTab"), QString::number(bgTab)},
            {QStringLiteral("bgPath"), bgType == 1 ? currentItemPath : QString()},
            {QStringLiteral("ndiStatus"), flag(ndiActive)},
            {QStringLiteral("spoutStatus"), flag(spoutActive)}};
}
