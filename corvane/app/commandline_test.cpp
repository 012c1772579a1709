/*
 * Table-driven tests of the command line, in which each case lists arguments with the expected
 * result and SCOPED_TRACE labels a failure with the joined arguments. args() prepends the program
 * name "corvane". Cases built directly from a QStringList show that the first element is never
 * taken as an option. The last test checks the help text's first line, that each option begins a
 * line, and the version string.
 */
#include "commandline.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QStringList args(std::initializer_list<const char *> list)
{
    // Every list starts with a program name, because the functions under test read arguments from
    // index 1.
    QStringList result{QStringLiteral("corvane")};
    for (const char *arg : list)
        result << QString::fromUtf8(arg);
    return result;
}

} // namespace

TEST(CommandLine, HostOverrideTakesTheFirstCompletePair)
{
    struct Case {
        QStringList arguments;
        std::optional<QString> host;
    } cases[] = {
        {args({}), std::nullopt},
        {args({"-c", "https://a.example"}), QStringLiteral("https://a.example")},
        // -c as the last argument has no value
        {args({"-x", "-c"}), std::nullopt},
        // only the first pair counts
        {args({"-c", "https://a", "-c", "https://b"}), QStringLiteral("https://a")},
        // longer than "-c" is not the option
        {args({"-cx", "https://a"}), std::nullopt},
        {args({"--c", "https://a"}), std::nullopt},
        // the program name itself is never the option
        {QStringList{QStringLiteral("-c"), QStringLiteral("x")}, std::nullopt},
        {args({"foo", "-c", "\xe4\xb8\xad"}), QStringLiteral("\u4e2d")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Comparing optionals checks both presence and value, so an unexpected nullopt fails too.
        EXPECT_EQ(commandline::hostOverride(c.arguments), c.host);
    }
}

TEST(CommandLine, ArgumentsLineJoinsEverythingAfterTheProgram)
{
    // No arguments after the program name give an empty string, not a blank.
    EXPECT_EQ(commandline::argumentsLine(args({})), QString());
    // Arguments are joined as they are, so "y z" is not quoted and cannot be told apart from two
    // arguments.
    EXPECT_EQ(commandline::argumentsLine(args({"-c", "x", "y z"})),
              QStringLiteral("-c x y z"));
}

TEST(CommandLine, HelpAndVersionAnswerOnlyForTheirExactOptions)
{
    const QString help = commandline::helpText();
    const QString version = commandline::versionText();
    struct Case {
        QStringList arguments;
        std::optional<QString> answer;
    } cases[] = {
        {args({}), std::nullopt},
        {args({"-h"}), help},
        {args({"--help"}), help},
        {args({"--version"}), version},
        // anywhere among other arguments, known or not
        {args({"--verbose", "-c", "http://a", "--help"}), help},
        // the first of the two wins
        {args({"--version", "--help"}), version},
        {args({"-h", "--version"}), help},
        // the argument after -c is the address, not an option
        {args({"-c", "--help"}), std::nullopt},
        {args({"-c", "-c", "--version"}), version},
        {args({"--help=1"}), std::nullopt},
        {args({"-help"}), std::nullopt},
        {args({"--Help"}), std::nullopt},
        {args({"-v"}), std::nullopt},
        {args({"-version"}), std::nullopt},
        {args({"-hc"}), std::nullopt},
        // the program name itself is never an option
        {QStringList{QStringLiteral("--help")}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(commandline::immediateAnswer(c.arguments), c.answer);
    }
}

TEST(CommandLine, HelpListsEveryOptionAndVersionNamesTheProgram)
{
    const QStringList lines = commandline::helpText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("Usage: corvane [options]"));
    // The trailing blank requires the option column to end there, so a line merely starting with
    // the same characters does not count.
    for (const char *option : {"  -c <url> ", "  -h, --help ", "  --version "}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [option](const QString &line) {
                                    return line.startsWith(QLatin1String(option));
                                }))
            << option;
    }
    // CORVANE_VERSION is pasted into the literal, so this ties the build's version definition to
    // the programVersion that versionText prints.
    EXPECT_EQ(commandline::versionText(),
              QStringLiteral("corvane " CORVANE_VERSION "\n"));
}
