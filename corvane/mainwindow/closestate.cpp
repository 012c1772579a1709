/*
 * Turns the close-time state into the ordered settings key/value pairs to write.
 */
#include "closestate.h"

QList<QPair<QString, QString>> CloseState::entries() const
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    QList<QPair<QString, QString>> entries;
    if (!keepStoredType)
        entries << qMakePair(QStringLiteral("bgType"), QString::number(bgType));
    // The path is filled only for bgType 1; otherwise it is written empty.
    if (!keepStoredChoice)
        entries << qMakePair(QStringLiteral("bgTab"), QString::number(bgTab))
                << qMakePair(QStringLiteral("bgPath"), bgType == 1 ? currentItemPath : QString());
    entries << qMakePair(QStringLiteral("ndiStatus"), flag(ndiActive))
            << qMakePair(QStringLiteral("spoutStatus"), flag(spoutActive));
    return entries;
}
