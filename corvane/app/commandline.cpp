/*
 * Turns argv into a QStringList and answers the program's questions about it: the "-c" host
 * address, one line of all arguments for the log, and whether to print help or the version and
 * exit. Every scan starts at index 1, so the program name is never read as an option. Options
 * match only as exact strings.
 */
#include "commandline.h"

#include "base/version.h"

namespace commandline {

namespace {

const QLatin1String hostOption("-c");

} // namespace

QStringList fromArgv(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::optional<QString> hostOverride(const QStringList &arguments)
{
    // Because the loop requires i + 1 < size, a trailing "-c" without a value is ignored, and the
    // first complete pair wins.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == hostOption)
            return arguments[i + 1];
    }
    return std::nullopt;
}

QString argumentsLine(const QStringList &arguments)
{
    return arguments.mid(1).join(QLatin1Char(' '));
}

std::optional<QString> immediateAnswer(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Skipping the value after "-c" keeps an address such as "--help" from being read as an
        // option.
        if (argument == hostOption)
            ++i;
        else if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return helpText();
        else if (argument == QLatin1String("--version"))
            return versionText();
    }
    return std::nullopt;
}

QString helpText()
{
    return QStringLiteral(
        "Usage: corvane [options]\n"
        "Shows background material and web pages on a venue's displays and\n"
        "projectors, signed in to an account of the online service.\n"
        "\n"
        "Options:\n"
        "  -c <url>     use the account service at <url>; the address is kept\n"
        "               for later runs\n"
        "  -h, --help   show this help and exit\n"
        "  --version    show the program's version and exit\n"
        "\n"
        "Qt's standard options, such as -platform <name> and -display <display>,\n"
        "are passed on to Qt. Any other argument is written to the log and\n"
        "otherwise ignored.\n");
}

QString versionText()
{
    return QStringLiteral("corvane %1\n").arg(QLatin1String(programVersion));
}

} // namespace commandline
