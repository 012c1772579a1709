#pragma once

// What the screen settings dialog may save and what it writes: names of
// virtual screens (not empty, storable, unique among virtual screens and
// not a monitor's name, since open windows are found by name), shortcuts
// used by no other screen, and the stored "VirtualScreen" and
// "PhysicalScreen" texts.

#include "store/screenrecord.h"

#include <QString>

#include <optional>

class ConfigStore;

class ScreenSettingsRules {
public:
    // What the dialog's fields hold.
    struct Fields {
        QString name;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int brightness = 100;
        QString shortcut;
    };

    // Why something was refused: the message box to show.
    struct Refusal {
        QString title;
        QString text;
    };

    static const char *const warningIcon;

    // Another screen that already has this shortcut: a virtual screen other
    // than the edited one (edited is null when adding), else a physical
    // screen whose name is not nameField. None for an empty shortcut.
    static std::optional<Refusal> shortcutConflict(const ConfigStore &store,
                                                   const QString &shortcut,
                                                   const ScreenRecord *edited,
                                                   const QString &nameField);

    // Saves the fields as the edited screen (null: as a new virtual screen)
    // and returns the record saved; or the reason nothing was saved.
    struct SaveResult {
        std::optional<Refusal> refusal;
        ScreenRecord saved;
    };
    static SaveResult save(ConfigStore &store, const ScreenRecord *edited, const Fields &fields);

    // Drops every virtual screen of this name from the store.
    static void removeVirtual(ConfigStore &store, const QString &name);

    // The fields after "重置": the record's, a monitor shown whole, full
    // brightness.
    static Fields resetFields(const ScreenRecord &record);
    static Fields fieldsOf(const ScreenRecord &record);

private:
    static std::optional<Refusal> nameRefusal(const ConfigStore &store, const QString &name,
                                              const ScreenRecord *edited);
};
