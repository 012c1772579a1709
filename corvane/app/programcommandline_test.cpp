// The built program answering --help and --version on a console: no
// display, nothing written to the user's home. And the manual page
// describing the same options as the help.

#include "commandline.h"

#include "testsupport/childprocess.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {

const std::string program = std::string(CORVANE_RUN_DIR) + "/corvane";

// As on a text console or over ssh without X forwarding.
void leaveTheDesktop()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        unsetenv(name);
}

} // namespace

TEST(ProgramCommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    leaveTheDesktop();
    const QString help = commandline::helpText();
    const QString version = commandline::versionText();
    struct Case {
        std::vector<std::string> arguments;
        QString output;
    } cases[] = {
        {{"--help"}, help},
        {{"-h"}, help},
        {{"--version"}, version},
        {{"--verbose", "-c", "http://127.0.0.1:9", "--version"}, version},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.back());
        TempHome home;
        const std::string output = home.path().toStdString() + "/output.txt";
        ChildProcess run(program, c.arguments, {}, output);
        EXPECT_EQ(run.waitForExit(20s), std::optional<int>(0));
        // Standard output and error together: the answer and nothing else.
        EXPECT_EQ(QString::fromStdString(readTextFile(output)), c.output);
        // It ended before creating any configuration, log or settings.
        EXPECT_EQ(listDirectory(home.path().toStdString()),
                  std::vector<std::string>{"output.txt"});
    }
}

TEST(ProgramCommandLine, AnAnswerThatCannotBeWrittenIsAFailure)
{
    leaveTheDesktop();
    TempHome home;
    for (const char *option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        ChildProcess run(program, {option}, {}, "/dev/full");
        EXPECT_EQ(run.waitForExit(20s), std::optional<int>(1));
    }
}

TEST(ProgramCommandLine, ManualPageDescribesEveryOptionOfTheHelp)
{
    // The tags of the manual page's option list: the line after each ".TP"
    // up to the next section.
    const QStringList page =
        QString::fromStdString(readTextFile(CORVANE_MANUAL_PAGE)).split(QLatin1Char('\n'));
    QString tags;
    for (int i = page.indexOf(QStringLiteral(".SH OPTIONS")) + 1;
         i > 0 && i + 1 < page.size() && !page[i].startsWith(QLatin1String(".SH")); ++i) {
        if (page[i] == QLatin1String(".TP"))
            tags += page[i + 1] + QLatin1Char('\n');
    }

    const QRegularExpression helpOption(QStringLiteral("^  (-[-a-z]+)(?:, (-[-a-z]+))?"));
    int described = 0;
    for (const QString &line : commandline::helpText().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = helpOption.match(line);
        for (int i = 1; match.hasMatch() && i <= match.lastCapturedIndex(); ++i) {
            // troff writes a minus as "\-"
            QString name = match.captured(i);
            name.replace(QLatin1String("-"), QLatin1String("\\-"));
            const QRegularExpression tag(QStringLiteral("(^|[\\s\"])") +
                                         QRegularExpression::escape(name) +
                                         QStringLiteral("($|[\\s\"])"),
                                         QRegularExpression::MultilineOption);
            EXPECT_TRUE(tag.match(tags).hasMatch()) << name.toStdString() << "\n"
                                                    << tags.toStdString();
            ++described;
        }
    }
    EXPECT_EQ(described, 4); // -c, -h, --help, --version
}
