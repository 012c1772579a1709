/*
 * Turns a RunState into the text values of a ConfigStore and back. load reads each key with its
 * own lenient rule, so stray or foreign text falls back to a default instead of failing. save
 * builds every value first and hands them to the store in one setValues call. The helpers in the
 * anonymous namespace parse numbers, on/off flags and the JSON list of open screens.
 */
#include "runstate.h"

#include "configstore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString bgTypeKey = QStringLiteral("bgType");
const QString bgTabKey = QStringLiteral("bgTab");
const QString bgPathKey = QStringLiteral("bgPath");
const QString bgMutedKey = QStringLiteral("bgMuted");
const QString ndiKey = QStringLiteral("ndiStatus");
const QString spoutKey = QStringLiteral("spoutStatus");
const QString screensKey = QStringLiteral("openScreens");

// A stored list is far shorter; a longer one is not ours.
constexpr int mostScreenText = 64 * 1024;
// At most this many screen names are kept from a stored list; later ones are dropped.
constexpr int mostScreens = 256;

// Returns the trimmed text as an integer only when it parses and lies in [lowest, highest], else
// otherwise: with 0..2 and -1, " 1 " gives 1, while "9" or "x" give -1.
int numberIn(const QString &text, int lowest, int highest, int otherwise)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= lowest && value <= highest ? value : otherwise;
}

// "1" (or any other non-zero number) is on; missing or not a number is off.
bool flag(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value != 0;
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Text longer than mostScreenText is not parsed at all. JSON that is not an array yields an empty
// array. Values that are not strings become empty, and they are skipped along with duplicates. For
// example, [1,{},"","A","A"] gives ["A"].
QStringList screenNames(const QString &text)
{
    QStringList names;
    if (text.size() > mostScreenText)
        return names;
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &value : array) {
        const QString name = value.toString();
        if (!name.isEmpty() && !names.contains(name) && names.size() < mostScreens)
            names << name;
    }
    return names;
}

} // namespace

bool RunState::operator==(const RunState &other) const
{
    return bgType == other.bgType && bgTab == other.bgTab && bgPath == other.bgPath &&
           bgMuted == other.bgMuted && ndiStatus == other.ndiStatus &&
           spoutStatus == other.spoutStatus && openScreens == other.openScreens;
}

RunState RunState::load(const ConfigStore &store)
{
    RunState state;
    // A first start (nothing stored) shows a material.
    const QString type = store.value(bgTypeKey).trimmed();
    // Empty or "1" is the material mode; anything else, "0" and "abc" included, is transparent.
    state.bgType = type.isEmpty() || type == QLatin1String("1") ? 1 : 0;
    state.bgTab = numberIn(store.value(bgTabKey), 0, 2, -1);
    state.bgPath = store.value(bgPathKey);
    // Unlike the flag() keys, this one is on only for exactly "1"; "2" or " 1" read as off.
    state.bgMuted = store.value(bgMutedKey) == QLatin1String("1");
    state.ndiStatus = flag(store.value(ndiKey));
    state.spoutStatus = flag(store.value(spoutKey));
    state.openScreens = screenNames(store.value(screensKey));
    return state;
}

void RunState::save(ConfigStore &store) const
{
    QJsonArray screens;
    for (const QString &name : openScreens)
        screens.append(name);
    // A bgTab of -1 is written as 0, so it reads back as 0. The path is written only in material
    // mode, and the screens go out as compact JSON such as ["A","B"].
    store.setValues({{bgTypeKey, QString::number(bgType)},
                     {bgTabKey, QString::number(qMax(0, bgTab))},
                     {bgPathKey, bgType == 1 ? bgPath : QString()},
                     {bgMutedKey, flagText(bgMuted)},
                     {ndiKey, flagText(ndiStatus)},
                     {spoutKey, flagText(spoutStatus)},
                     {screensKey, QString::fromUtf8(
                                      QJsonDocument(screens).toJson(QJsonDocument::Compact))}});
}
