// The run state in run_config.ini: what one run leaves for the next, read
// back whatever another program (or a cut write) left there.

#include "configstore.h"
#include "runstate.h"

#include "testsupport/qtprinters.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RunStateTest : public ::testing::Test {
protected:
    QString runIni() const { return root.filePath(QStringLiteral("lumora/run_config.ini")); }
    ConfigStore &store()
    {
        if (!opened)
            opened = std::make_unique<ConfigStore>(root.filePath(QStringLiteral("lumora")),
                                                   root.filePath(QStringLiteral("program")));
        return *opened;
    }
    // As the file is on disk, read by another settings object.
    QString stored(const char *key) const
    {
        return QSettings(runIni(), QSettings::IniFormat).value(QLatin1String(key)).toString();
    }

    QTemporaryDir root;
    std::unique_ptr<ConfigStore> opened;
};

} // namespace

TEST_F(RunStateTest, WhatIsSavedIsOnDiskAtOnceAndComesBack)
{
    RunState state;
    state.bgType = 1;
    state.bgTab = 1;
    state.bgPath = QStringLiteral("/media/片头 1.mp4");
    state.bgMuted = true;
    state.ndiStatus = true;
    state.openScreens = QStringList{QStringLiteral("大屏,左"), QStringLiteral("HDMI-1")};
    state.save(store());

    EXPECT_EQ(stored("bgType"), QStringLiteral("1"));
    EXPECT_EQ(stored("bgPath"), QStringLiteral("/media/片头 1.mp4"));
    EXPECT_EQ(stored("bgMuted"), QStringLiteral("1"));
    EXPECT_EQ(stored("ndiStatus"), QStringLiteral("1"));
    EXPECT_EQ(stored("spoutStatus"), QStringLiteral("0"));
    opened.reset();
    EXPECT_EQ(RunState::load(store()), state);

    // In the transparent mode no material is stored.
    state.bgType = 0;
    state.save(store());
    EXPECT_EQ(stored("bgPath"), QString());
}

TEST_F(RunStateTest, ValuesNotWrittenByTheProgramReadAsDefaults)
{
    struct Case {
        const char *key;
        QString value;
    };
    const Case cases[] = {
        {"bgType", QStringLiteral("abc")},   {"bgTab", QStringLiteral("9")},
        {"bgTab", QStringLiteral("-1")},     {"ndiStatus", QStringLiteral("abc")},
        {"openScreens", QStringLiteral("[1,{},\"\",\"A\",\"A\"]")},
        {"openScreens", QStringLiteral("not json")},
        {"openScreens", QStringLiteral("[\"%1\"]").arg(QString(70000, QLatin1Char('x')))},
    };
    for (const Case &c : cases) {
        store().setValue(QLatin1String(c.key), c.value);
        const RunState state = RunState::load(store());
        EXPECT_GE(state.bgTab, -1) << c.key;
        EXPECT_LE(state.bgTab, 2) << c.key;
        EXPECT_LE(state.openScreens.size(), 1) << c.key;
        for (const QString &name : state.openScreens)
            EXPECT_EQ(name, QStringLiteral("A"));
    }
    EXPECT_EQ(RunState::load(store()).bgType, 0); // "abc" is not the material mode
    EXPECT_EQ(RunState::load(store()).bgTab, -1);  // no list of ours
    EXPECT_FALSE(RunState::load(store()).ndiStatus);
    // A first start shows a material.
    QFile::remove(runIni());
    opened.reset();
    EXPECT_EQ(RunState::load(store()).bgType, 1);
}
