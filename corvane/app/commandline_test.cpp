#include "commandline.h"

#include <gtest/gtest.h>

namespace {

QStringList args(std::initializer_list<const char *> list)
{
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
        EXPECT_EQ(commandline::hostOverride(c.arguments), c.host);
    }
}

TEST(CommandLine, ArgumentsLineJoinsEverythingAfterTheProgram)
{
    EXPECT_EQ(commandline::argumentsLine(args({})), QString());
    EXPECT_EQ(commandline::argumentsLine(args({"-c", "x", "y z"})),
              QStringLiteral("-c x y z"));
}
