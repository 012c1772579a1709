// What the screen settings dialog refuses and what it writes, on a real
// store: refused input leaves the stored lists as they were, saved input
// is read back from the store's file.

#include "screensettingsrules.h"

#include "store/configstore.h"

#include "testsupport/qtprinters.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Stored form: records end with ";" and hold name,x,y,width,height,brightness,shortcut; 左墙's
// trailing comma is an empty shortcut.
const QString storedVirtual = QStringLiteral("大厅,0,0,1920,1080,100,Ctrl+Alt+1;左墙,100,50,800,600,90,;");
// Physical records carry a second field, which physicalScreens() is keyed by (see the lookup of
// "DUMMY1" below).
const QString storedPhysical = QStringLiteral("屏1（DEL U2415）,DUMMY0,0,0,1280,720,100,Ctrl+Alt+7;"
                                              "屏2,DUMMY1,0,0,1024,768,100,Ctrl+Alt+8;");

// The record the dialog was opened with; Adding means there is none, so save() gets a null
// pointer.
enum class Edit { Adding, Hall, LeftWall, Monitor2 };

class ScreenSettingsRulesTest : public ::testing::Test {
protected:
    // Writes both lists through the store, so each test starts from the texts above; the
    // saved-cases test calls it again per case.
    void SetUp() override
    {
        store.setValue(QStringLiteral("VirtualScreen"), storedVirtual);
        store.setValue(QStringLiteral("PhysicalScreen"), storedPhysical);
    }

    // The record the dialog was opened with.
    std::optional<ScreenRecord> edited(Edit edit) const
    {
        // Hall and LeftWall are indices 0 and 1 in stored order.
        switch (edit) {
        case Edit::Adding:
            return std::nullopt;
        case Edit::Hall:
            return store.virtualScreens()[0];
        case Edit::LeftWall:
            return store.virtualScreens()[1];
        case Edit::Monitor2: {
            ScreenRecord monitor = store.physicalScreens().value(QStringLiteral("DUMMY1"));
            monitor.physical = true;
            // The monitor's desktop rectangle sits at 1280,0; reset expects its size at 0,0, not
            // this position.
            monitor.monitor = QRect(1280, 0, 1024, 768);
            return monitor;
        }
        }
        // Reached only for a value outside the enum.
        return std::nullopt;
    }

    ScreenSettingsRules::SaveResult save(Edit edit, const ScreenSettingsRules::Fields &fields)
    {
        // The record lives in this local, so the pointer passed to save() stays valid for the
        // whole call.
        const std::optional<ScreenRecord> record = edited(edit);
        return ScreenSettingsRules::save(store, record ? &*record : nullptr, fields);
    }

    // As the next run reads it from the file.
    QString fileValue(const char *key) const
    {
        // A fresh QSettings on the file checks what was written to disk, not the store's in-memory
        // copy.
        return QSettings(dir.filePath(QStringLiteral("store/run_config.ini")), QSettings::IniFormat)
            .value(QLatin1String(key))
            .toString();
    }

    // Declared before store so it exists when store's initializer takes its paths, and is
    // destroyed after store.
    QTemporaryDir dir;
    ConfigStore store{dir.filePath(QStringLiteral("store")), dir.filePath(QStringLiteral("program"))};
};

ScreenSettingsRules::Fields fieldsNamed(const char *name, const char *shortcut = "")
{
    // Fixed geometry and brightness 80, so every saved record ends in
    // ",10,20,640,480,80,<shortcut>".
    return {QString::fromUtf8(name), 10, 20, 640, 480, 80, QString::fromUtf8(shortcut)};
}

struct RefusedCase {
    const char *what;
    Edit edit;
    const char *name;
    const char *shortcut;
    const char *title;
    const char *text;
};

const char *const separatorText = "屏幕名称不能包含“,”“;”或控制字符!";
const char *const existsText = "屏幕名称已存在!";
const char *const monitorNameText = "屏幕名称已被物理屏幕使用!";

// Refused cases share one store without a reset in between, which works only because each refusal
// leaves the lists unchanged. A name of spaces counts as empty, so names are trimmed. Shortcut
// conflicts name the other screen: Hall taking Ctrl+Alt+8 hits 屏2, and Monitor2 taking Ctrl+Alt+7
// hits 屏1.
const RefusedCase refusedCases[] = {
    {"empty name", Edit::Adding, "", "", "提示", "请输入屏幕名称!"},
    {"blank name", Edit::LeftWall, "   ", "", "提示", "请输入屏幕名称!"},
    {"taken on add", Edit::Adding, "大厅", "", "提示", existsText},
    {"taken on edit", Edit::LeftWall, "大厅", "", "提示", existsText},
    {"comma on add", Edit::Adding, "A,B", "", "提示", separatorText},
    {"semicolon on edit", Edit::Hall, "A;B", "", "提示", separatorText},
    {"tab on add", Edit::Adding, "A\tB", "", "提示", separatorText},
    {"line feed on edit", Edit::LeftWall, "A\nB", "", "提示", separatorText},
    {"monitor name on add", Edit::Adding, "屏2", "", "提示", monitorNameText},
    {"monitor name on edit", Edit::Hall, "屏1（DEL U2415）", "", "提示", monitorNameText},
    {"virtual shortcut on add", Edit::Adding, "侧屏", "Ctrl+Alt+1", "快捷键冲突",
     "快捷键 Ctrl+Alt+1 已被虚拟屏幕 \"大厅\" 使用，请设置不同的快捷键。"},
    {"virtual shortcut on edit", Edit::LeftWall, "左墙", "Ctrl+Alt+1", "快捷键冲突",
     "快捷键 Ctrl+Alt+1 已被虚拟屏幕 \"大厅\" 使用，请设置不同的快捷键。"},
    {"physical shortcut on a virtual screen", Edit::Hall, "大厅", "Ctrl+Alt+8", "快捷键冲突",
     "快捷键 Ctrl+Alt+8 已被物理屏幕 \"屏2\" 使用，请设置不同的快捷键。"},
    {"physical shortcut on a monitor", Edit::Monitor2, "屏2", "Ctrl+Alt+7", "快捷键冲突",
     "快捷键 Ctrl+Alt+7 已被物理屏幕 \"屏1（DEL U2415）\" 使用，请设置不同的快捷键。"},
};

} // namespace

TEST_F(ScreenSettingsRulesTest, RefusedInputSaysWhyAndSavesNothing)
{
    for (const RefusedCase &c : refusedCases) {
        const auto result = save(c.edit, fieldsNamed(c.name, c.shortcut));
        ASSERT_TRUE(result.refusal) << c.what;
        EXPECT_EQ(result.refusal->title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(result.refusal->text, QString::fromUtf8(c.text)) << c.what;
        // Both lists are compared, so a refusal that still wrote either one fails.
        EXPECT_EQ(fileValue("VirtualScreen"), storedVirtual) << c.what;
        EXPECT_EQ(fileValue("PhysicalScreen"), storedPhysical) << c.what;
    }
}

TEST_F(ScreenSettingsRulesTest, TypedShortcutChecksAgainstOtherScreensOnly)
{
    const std::optional<ScreenRecord> hall = edited(Edit::Hall);
    const std::optional<ScreenRecord> monitor = edited(Edit::Monitor2);
    // Its own shortcut is no conflict; an unused one neither.
    EXPECT_FALSE(ScreenSettingsRules::shortcutConflict(store, QStringLiteral("Ctrl+Alt+1"), &*hall,
                                                       hall->name));
    // The monitor passes its own name as nameField, so 屏2's own Ctrl+Alt+8 is skipped.
    EXPECT_FALSE(ScreenSettingsRules::shortcutConflict(store, QStringLiteral("Ctrl+Alt+8"),
                                                       &*monitor, monitor->name));
    EXPECT_FALSE(ScreenSettingsRules::shortcutConflict(store, QStringLiteral("Ctrl+Alt+9"), nullptr,
                                                       QString()));
    // An empty shortcut is never a conflict, even when nothing is excluded.
    EXPECT_FALSE(ScreenSettingsRules::shortcutConflict(store, QString(), nullptr, QString()));
}

struct SavedCase {
    const char *what;
    Edit edit;
    ScreenSettingsRules::Fields fields;
    const char *virtualText;
    const char *physicalText;
};

TEST_F(ScreenSettingsRulesTest, SavedScreensAreWrittenInTheirStoredForm)
{
    // The added name " 侧屏 " is stored trimmed and appended. A rename replaces 大厅 at index 0 rather
    // than appending. For the monitor, the field's name 别名 is ignored and only its geometry,
    // brightness and shortcut change; a null text means that list must stay as stored.
    const SavedCase cases[] = {
        {"added", Edit::Adding, fieldsNamed(" 侧屏 ", "Ctrl+Shift+5"),
         "大厅,0,0,1920,1080,100,Ctrl+Alt+1;左墙,100,50,800,600,90,;侧屏,10,20,640,480,80,Ctrl+Shift+5;",
         nullptr},
        {"renamed in its place, own shortcut kept", Edit::Hall, fieldsNamed("主厅", "Ctrl+Alt+1"),
         "主厅,10,20,640,480,80,Ctrl+Alt+1;左墙,100,50,800,600,90,;", nullptr},
        {"same name kept", Edit::LeftWall, fieldsNamed("左墙"),
         "大厅,0,0,1920,1080,100,Ctrl+Alt+1;左墙,10,20,640,480,80,;", nullptr},
        {"monitor, its name not taken from the field", Edit::Monitor2,
         fieldsNamed("别名", "Ctrl+Alt+8"), nullptr,
         "屏1（DEL U2415）,DUMMY0,0,0,1280,720,100,Ctrl+Alt+7;屏2,DUMMY1,10,20,640,480,80,Ctrl+Alt+8;"},
    };
    for (const SavedCase &c : cases) {
        // Resets the lists because the cases share one store and each save writes to it.
        SetUp(); // the stored lists as at the start
        const auto result = save(c.edit, c.fields);
        ASSERT_FALSE(result.refusal) << c.what << ": " << result.refusal->text.toStdString();
        EXPECT_EQ(fileValue("VirtualScreen"),
                  c.virtualText ? QString::fromUtf8(c.virtualText) : storedVirtual)
            << c.what;
        EXPECT_EQ(fileValue("PhysicalScreen"),
                  c.physicalText ? QString::fromUtf8(c.physicalText) : storedPhysical)
            << c.what;
    }
}

TEST_F(ScreenSettingsRulesTest, ScreenDeletedWhileEditedIsSavedAgain)
{
    // The record is taken before its removal, as a dialog opened earlier would hold it.
    const std::optional<ScreenRecord> wall = edited(Edit::LeftWall);
    ScreenSettingsRules::removeVirtual(store, QStringLiteral("左墙"));
    EXPECT_EQ(fileValue("VirtualScreen"), QStringLiteral("大厅,0,0,1920,1080,100,Ctrl+Alt+1;"));

    // Saving a record whose name is no longer stored appends it at the end instead of failing.
    ASSERT_FALSE(ScreenSettingsRules::save(store, &*wall, fieldsNamed("左墙")).refusal);
    EXPECT_EQ(fileValue("VirtualScreen"),
              QStringLiteral("大厅,0,0,1920,1080,100,Ctrl+Alt+1;左墙,10,20,640,480,80,;"));
}

TEST_F(ScreenSettingsRulesTest, ResetShowsAMonitorWholeAtFullBrightness)
{
    // Position, width and brightness are changed so that reset must ignore them.
    ScreenRecord monitor = *edited(Edit::Monitor2);
    monitor.x = 100;
    monitor.y = 50;
    monitor.width = 800;
    monitor.brightness = 60;
    // A monitor resets to 0,0 and its full 1024x768 size, whatever the record held.
    const ScreenSettingsRules::Fields monitorFields = ScreenSettingsRules::resetFields(monitor);
    EXPECT_EQ(QRect(monitorFields.x, monitorFields.y, monitorFields.width, monitorFields.height),
              QRect(0, 0, 1024, 768));
    EXPECT_EQ(monitorFields.brightness, 100);

    // A virtual screen keeps its stored geometry; only the brightness goes from 90 back to 100.
    const ScreenSettingsRules::Fields wall = ScreenSettingsRules::resetFields(*edited(Edit::LeftWall));
    EXPECT_EQ(QRect(wall.x, wall.y, wall.width, wall.height), QRect(100, 50, 800, 600));
    EXPECT_EQ(wall.brightness, 100);
}
