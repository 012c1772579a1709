// The physical screen list on an X server with two monitors (DUMMY0
// 1280x720 primary at 0,0, DUMMY1 1024x768 right of it): names from the
// monitors' EDID, the stored "PhysicalScreen" text, and what follows when
// monitors are unplugged or rearranged. Each test expects a server of its
// own in that layout (ctest starts one per test; by hand, run one test at
// a time through tools/with-monitors.sh).

#include "physicalscreens.h"

#include "store/configstore.h"

#include "testsupport/deadline.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QX11Info>

#include <gtest/gtest.h>

// Last: Xlib defines macros (None, Bool) that clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

using namespace std::chrono_literals;

namespace {

// A 128-byte EDID base block of vendor "DEL" naming the monitor name
// (up to 13 bytes, ended by a line feed when shorter).
QByteArray edidNaming(const QByteArray &name)
{
    QByteArray block(128, '\0');
    const quint16 del = (4 << 10) | (5 << 5) | 12;
    block[8] = char(del >> 8);
    block[9] = char(del & 0xFF);
    block[54 + 3] = char(0xFC);
    block.replace(54 + 5, name.size() + 1, name + '\n');
    return block.left(128);
}

// Sets the "EDID" property of a RandR output on the test server, as the
// graphics driver does for a real monitor.
bool setEdid(const char *outputName, const QByteArray &edid)
{
    Display *display = QX11Info::display();
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, QX11Info::appRootWindow());
    if (!resources)
        return false;
    bool found = false;
    for (int i = 0; i < resources->noutput && !found; ++i) {
        XRROutputInfo *info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (info && qstrcmp(info->name, outputName) == 0) {
            const Atom edidAtom = XInternAtom(display, "EDID", False);
            XRRChangeOutputProperty(display, resources->outputs[i], edidAtom, XA_INTEGER, 8,
                                    PropModeReplace,
                                    reinterpret_cast<const unsigned char *>(edid.constData()),
                                    edid.size());
            found = true;
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    XSync(display, False);
    return found;
}

bool xrandr(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xrandr"), arguments) == 0;
}

class PhysicalScreensOnTwoMonitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server starts with both monitors on; Qt has listed them by now.
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        ASSERT_EQ(QGuiApplication::primaryScreen()->name(), QStringLiteral("DUMMY0"));
    }

    QString storedList() const
    {
        return QSettings(dir.filePath(QStringLiteral("store/run_config.ini")), QSettings::IniFormat)
            .value(QStringLiteral("PhysicalScreen"))
            .toString();
    }

    QTemporaryDir dir;
    ConfigStore store{dir.filePath(QStringLiteral("store")), dir.filePath(QStringLiteral("program"))};
};

} // namespace

TEST_F(PhysicalScreensOnTwoMonitors, NamedByPlaceAndEdidAndStoredWhole)
{
    ASSERT_TRUE(setEdid("DUMMY0", edidNaming("U2415")));

    const QList<ScreenRecord> records = refreshPhysicalScreens(store);

    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].name, QStringLiteral("屏1（DEL U2415）"));
    EXPECT_EQ(records[1].name, QStringLiteral("屏2"));
    EXPECT_EQ(records[1].monitor, QRect(1280, 0, 1024, 768));
    EXPECT_EQ(storedList(), QStringLiteral("屏1（DEL U2415）,DUMMY0,0,0,1280,720,100,;"
                                           "屏2,DUMMY1,0,0,1024,768,100,;"));
}

TEST_F(PhysicalScreensOnTwoMonitors, SeparatorsInTheMonitorNameDoNotBreakTheStoredList)
{
    ASSERT_TRUE(setEdid("DUMMY0", edidNaming("U2,4;1\t5")));
    store.setValue(QStringLiteral("PhysicalScreen"),
                   QStringLiteral("屏2,DUMMY1,5,6,800,600,150,Ctrl+Alt+2;"));

    refreshPhysicalScreens(store);

    EXPECT_EQ(storedList(), QStringLiteral("屏1（DEL U2415）,DUMMY0,0,0,1280,720,100,;"
                                           "屏2,DUMMY1,5,6,800,600,150,Ctrl+Alt+2;"));
}

TEST_F(PhysicalScreensOnTwoMonitors, SavedSettingsKeptAndUnpluggedMonitorDropped)
{
    store.setValue(QStringLiteral("PhysicalScreen"),
                   QStringLiteral("old name,DUMMY0,10,20,0,600,80,Ctrl+Alt+1;"
                                  "屏2,DUMMY1,5,6,800,-3,150,Ctrl+Alt+2;"
                                  "屏3,DUMMY2,1,1,640,480,90,Ctrl+Alt+3;"));

    refreshPhysicalScreens(store);
    EXPECT_EQ(storedList(), QStringLiteral("屏1,DUMMY0,10,20,1280,600,80,Ctrl+Alt+1;"
                                           "屏2,DUMMY1,5,6,800,768,150,Ctrl+Alt+2;"));

    ASSERT_TRUE(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--off")}));
    ASSERT_TRUE(
        waitProcessing([] { return QGuiApplication::screens().size() == 1; }, kMachineWait));

    const QList<ScreenRecord> records = refreshPhysicalScreens(store);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(storedList(), QStringLiteral("屏1,DUMMY0,10,20,1280,600,80,Ctrl+Alt+1;"));
}

TEST_F(PhysicalScreensOnTwoMonitors, PrimaryRightOfAnotherMonitorKeepsItsPosition)
{
    // DUMMY1 moves to the left edge, the primary DUMMY0 right of it.
    ASSERT_TRUE(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--pos"),
                        QStringLiteral("0x0"), QStringLiteral("--output"), QStringLiteral("DUMMY0"),
                        QStringLiteral("--pos"), QStringLiteral("1024x0")}));
    ASSERT_TRUE(waitProcessing(
        [] { return QGuiApplication::primaryScreen()->geometry().topLeft() == QPoint(1024, 0); },
        kMachineWait));

    const QList<ScreenRecord> records = refreshPhysicalScreens(store);

    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].deviceName, QStringLiteral("DUMMY0"));
    EXPECT_EQ(records[0].monitor, QRect(1024, 0, 1280, 720));
    EXPECT_EQ(records[1].monitor, QRect(0, 0, 1024, 768));
}
