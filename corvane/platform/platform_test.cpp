// The Linux side of the platform functions.

#include "autostart.h"
#include "gpufacts.h"
#include "relaunch.h"
#include "systemstatus.h"

#include "testsupport/qtprinters.h"
#include "testsupport/temphome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(Autostart, EntryIsWrittenAndRemoved)
{
    TempHome home;
    EXPECT_TRUE(autostart::entryPath().startsWith(home.path() + QStringLiteral("/.config/autostart/")));
    EXPECT_FALSE(autostart::isEnabled());
    EXPECT_TRUE(autostart::apply(false)); // nothing to remove is fine

    ASSERT_TRUE(autostart::apply(true));
    QFile entry(autostart::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"")));
    EXPECT_TRUE(autostart::isEnabled());

    EXPECT_TRUE(autostart::apply(false));
    EXPECT_FALSE(autostart::isEnabled());
}

namespace {

// The program an autostart entry starts, read the way a desktop reads the
// Exec key: the string's escapes, then the quoting of the arguments, then
// the field codes. Empty when the line does not parse to one argument.
QString programOfEntry(const QString &entryText)
{
    QString raw;
    for (const QString &line : entryText.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Exec=")))
            raw = line.mid(5);
    QString unescaped;
    for (int i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\') || i + 1 == raw.size()) {
            unescaped += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        const QString map = QStringLiteral("s n\nt\tr\r\\\\");
        const int at = map.indexOf(next);
        if (at < 0 || at % 2 != 0)
            return QString(); // not a string escape
        unescaped += map[at + 1];
    }
    QStringList args;
    QString current;
    bool quoted = false, inArg = false;
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < unescaped.size() &&
                       QStringLiteral("\"`$\\").contains(unescaped[i + 1])) {
                current += unescaped[++i];
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = inArg = true;
        } else if (c == QLatin1Char(' ')) {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted)
        return QString();
    if (inArg)
        args << current;
    if (args.size() != 1)
        return QString();
    QString program;
    for (int i = 0; i < args[0].size(); ++i) {
        if (args[0][i] == QLatin1Char('%')) {
            if (i + 1 == args[0].size() || args[0][i + 1] != QLatin1Char('%'))
                return QString(); // a field code would be expanded
            ++i;
        }
        program += args[0][i];
    }
    return program;
}

QString readEntry()
{
    QFile entry(autostart::entryPath());
    return entry.open(QIODevice::ReadOnly) ? QString::fromUtf8(entry.readAll()) : QString();
}

} // namespace

// Whatever the program's path holds, the entry starts that very file, and
// turning the start off leaves no entry behind.
TEST(Autostart, OddProgramPathsSurviveTheEntry)
{
    TempHome home;
    const char *const programs[] = {
        "/opt/corvane/bin/corvane",
        "/home/op/My Apps/corvane",
        "/srv/100%/corvane %f",
        "/data/back\\slash\\corvane",
        "/tmp/it's \"quoted\" $HOME `x`/corvane",
        "/media/分享 100% \\ done/corvane",
    };
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        const QString path = QString::fromUtf8(program);
        ASSERT_TRUE(autostart::apply(true, path));
        EXPECT_EQ(programOfEntry(readEntry()), path);
        EXPECT_TRUE(autostart::isEnabled());
        ASSERT_TRUE(autostart::apply(false, path));
        EXPECT_FALSE(QFile::exists(autostart::entryPath()));
    }
}

TEST(SystemStatus, FiguresOfThisMachine)
{
    const systemstatus::Memory memory = systemstatus::memory();
    EXPECT_GT(memory.totalBytes, 0u);
    EXPECT_LE(memory.availableBytes, memory.totalBytes);
    EXPECT_TRUE(systemstatus::freeDiskBytes().has_value());
    EXPECT_FALSE(systemstatus::freeDiskBytes("/no/such/folder").has_value());

    systemstatus::CpuLoad load;
    EXPECT_EQ(load.sample(), 0); // nothing to compare with yet
    volatile double spin = 0;
    for (int i = 0; i < 20000000; ++i)
        spin = spin + i;
    const double busy = load.sample();
    EXPECT_GE(busy, 0);
    EXPECT_LE(busy, 100);
}

TEST(GpuFacts, OpenGLVersionsMapToCapabilityLevels)
{
    EXPECT_EQ(featureLevelForOpenGL(4, 6), 0xb100u);
    EXPECT_EQ(featureLevelForOpenGL(4, 5), 0xb100u);
    EXPECT_EQ(featureLevelForOpenGL(4, 4), 0xb000u);
    EXPECT_EQ(featureLevelForOpenGL(3, 3), 0xb000u);
    EXPECT_EQ(featureLevelForOpenGL(3, 2), 0xa000u);
    EXPECT_EQ(featureLevelForOpenGL(2, 1), 0x9300u);
}

// The new run takes the place of this process: same process id (the
// parent's wait goes on), same standard input, none of the other files.
TEST(Relaunch, ReplacesTheProcessAndPassesOnNoOtherFiles)
{
    int input[2], marker[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(marker), 0); // inherited by the child, not close-on-exec
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        ::close(marker[0]);
        // cat without arguments copies its standard input until it ends.
        relaunch::replaceProcess("/bin/cat");
        ::_exit(99);
    }
    ::close(input[0]);
    ::close(marker[1]);

    // The marker's write end went with the exec: end of file, while cat
    // (the new run) still waits for its input.
    pollfd wait{marker[0], POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 10000), 1);
    char byte;
    EXPECT_EQ(::read(marker[0], &byte, 1), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the new run ended early";

    ::close(input[1]);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(marker[0]);
}
