/*
 * Checks and saves edits to screen settings in ConfigStore, which keeps virtual and physical
 * screens as two lists under their own keys. save trims the name, forces a physical monitor's name
 * back to its own, then refuses a clashing shortcut, and checks the name only for virtual screens.
 * If accepted, it replaces the matching record, adding it when none matches, and rewrites the
 * whole list. removeVirtual rewrites the virtual list without a name; fieldsOf and resetFields
 * fill the dialog's fields from a record.
 */
#include "screensettingsrules.h"

#include "store/configstore.h"

namespace {

const QString virtualKey = QStringLiteral("VirtualScreen");
const QString physicalKey = QStringLiteral("PhysicalScreen");

// Every name refusal shares the title "提示" and differs only in its text.
ScreenSettingsRules::Refusal hint(const QString &text)
{
    return {QStringLiteral("提示"), text};
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// Only the editable fields are overwritten; the physical flag, device name and monitor size carry
// over from the given record.
ScreenRecord applied(ScreenRecord record, const ScreenSettingsRules::Fields &fields)
{
    record.name = fields.name;
    record.x = fields.x;
    record.y = fields.y;
    record.width = fields.width;
    record.height = fields.height;
    record.brightness = fields.brightness;
    record.shortcut = fields.shortcut;
    return record;
}

} // namespace

const char *const ScreenSettingsRules::warningIcon = ":/res/img2/warning.png";

std::optional<ScreenSettingsRules::Refusal>
ScreenSettingsRules::shortcutConflict(const ConfigStore &store, const QString &shortcut,
                                      const ScreenRecord *edited, const QString &nameField)
{
    // An empty shortcut never conflicts.
    if (shortcut.isEmpty())
        return std::nullopt;
    const QString editedName = edited ? edited->name : QString();
    for (const ScreenRecord &other : store.virtualScreens()) {
        // A virtual screen with the same shortcut conflicts unless it is the one being edited,
        // matched by its stored name.
        if (other.shortcut == shortcut && (!edited || other.name != editedName))
            return Refusal{QStringLiteral("快捷键冲突"),
                           QStringLiteral("快捷键 %1 已被虚拟屏幕 \"%2\" 使用，请设置不同的快捷键。")
                               .arg(shortcut, other.name)};
    }
    for (const ScreenRecord &other : store.physicalScreens()) {
        // A monitor is skipped only when its name equals the name being saved, so a monitor may
        // keep its own shortcut.
        if (other.shortcut == shortcut && other.name != nameField)
            return Refusal{QStringLiteral("快捷键冲突"),
                           QStringLiteral("快捷键 %1 已被物理屏幕 \"%2\" 使用，请设置不同的快捷键。")
                               .arg(shortcut, other.name)};
    }
    return std::nullopt;
}

std::optional<ScreenSettingsRules::Refusal>
ScreenSettingsRules::nameRefusal(const ConfigStore &store, const QString &name,
                                 const ScreenRecord *edited)
{
    if (name.isEmpty())
        return hint(QStringLiteral("请输入屏幕名称!"));
    // The stored lists cannot escape their separators.
    if (!screenrecords::isStorableField(name) || hasControlCharacters(name))
        return hint(QStringLiteral("屏幕名称不能包含“,”“;”或控制字符!"));
    // Another virtual screen with this name is refused, but keeping the edited screen's own stored
    // name is allowed.
    for (const ScreenRecord &other : store.virtualScreens())
        if (other.name == name && !(edited && other.name == edited->name))
            return hint(QStringLiteral("屏幕名称已存在!"));
    // A monitor's name is refused even when editing, since virtual screens may never reuse one.
    for (const ScreenRecord &monitor : store.physicalScreens())
        if (monitor.name == name)
            return hint(QStringLiteral("屏幕名称已被物理屏幕使用!"));
    return std::nullopt;
}

ScreenSettingsRules::SaveResult ScreenSettingsRules::save(ConfigStore &store,
                                                          const ScreenRecord *edited,
                                                          const Fields &given)
{
    Fields fields = given;
    fields.name = fields.name.trimmed();
    if (edited && edited->physical)
        fields.name = edited->name; // a monitor's name is not the operator's

    if (auto conflict = shortcutConflict(store, fields.shortcut, edited, fields.name))
        return {conflict, {}};
    // Monitors skip the name checks, since their name was just forced to the stored one.
    if (!edited || !edited->physical) {
        if (auto refusal = nameRefusal(store, fields.name, edited))
            return {refusal, {}};
    }

    if (edited && edited->physical) {
        const ScreenRecord saved = applied(*edited, fields);
        // Stored records in device-name order, the monitor's replaced.
        QList<ScreenRecord> records;
        bool found = false;
        // Records are matched by device name and replaced in place, so the stored order is kept.
        for (const ScreenRecord &record : store.physicalScreens()) {
            const bool same = record.deviceName == edited->deviceName;
            found = found || same;
            records.append(same ? saved : record);
        }
        // A monitor not yet in the stored list is appended.
        if (!found)
            records.append(saved);
        store.setValue(physicalKey, screenrecords::formatPhysical(records));
        return {std::nullopt, saved};
    }

    const ScreenRecord saved = applied(edited ? *edited : ScreenRecord(), fields);
    QList<ScreenRecord> records = store.virtualScreens();
    bool found = false;
    if (edited) {
        // Matched by the name before this edit, so a rename replaces the old record; every record
        // with that name is replaced.
        for (ScreenRecord &record : records) {
            if (record.name == edited->name) {
                record = saved;
                found = true;
            }
        }
    }
    // A screen deleted while its dialog was open is saved again rather
    // than lost.
    if (!found)
        records.append(saved);
    store.setValue(virtualKey, screenrecords::formatVirtual(records));
    return {std::nullopt, saved};
}

void ScreenSettingsRules::removeVirtual(ConfigStore &store, const QString &name)
{
    // Every record with that name is dropped; if none matches, the same list is written back.
    QList<ScreenRecord> kept;
    for (const ScreenRecord &record : store.virtualScreens())
        if (record.name != name)
            kept.append(record);
    store.setValue(virtualKey, screenrecords::formatVirtual(kept));
}

ScreenSettingsRules::Fields ScreenSettingsRules::fieldsOf(const ScreenRecord &record)
{
    return {record.name,   record.x,          record.y,       record.width,
            record.height, record.brightness, record.shortcut};
}

ScreenSettingsRules::Fields ScreenSettingsRules::resetFields(const ScreenRecord &record)
{
    Fields fields = fieldsOf(record);
    // Only monitors get their position reset, to 0,0 with the monitor's own size, so a 1920×1080
    // monitor resets to width 1920 and height 1080. Brightness returns to 100 for every screen,
    // and the name and shortcut are kept.
    if (record.physical) {
        fields.x = 0;
        fields.y = 0;
        fields.width = record.monitor.width();
        fields.height = record.monitor.height();
    }
    fields.brightness = 100;
    return fields;
}
