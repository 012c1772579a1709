#include "app/commandline.h"
#include "app/startup.h"

#include <cstdio>

namespace {

// Writes text to standard output; false when it could not be written
// completely (a closed pipe, a full disk).
bool printAnswer(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const bool written =
        fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    if (fflush(stdout) != 0 || !written) {
        perror("corvane: cannot write to standard output");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Help and version are answered before any display, log or engine is
    // touched, so they work on a console without a desktop.
    if (const std::optional<QString> answer =
            commandline::immediateAnswer(commandline::fromArgv(argc, argv)))
        return printAnswer(*answer) ? 0 : 1;
    return runProgram(argc, argv);
}
