/*
 * Drives LogSink directly through handle, with a string stream as the file and lambdas as the
 * debugger mirror, then strips the time prefixes to compare message text. Cases cover the repeat
 * cut-off and its summary, what counts as a repeat, line splitting and debug-level routing.
 * Further cases cover truncation at the buffer size, including inside multi-byte characters, and
 * whole lines under concurrent writers.
 */
#include "logsink.h"

#include <gtest/gtest.h>

#include <util/base.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// handle takes a va_list, so this helper packs the variadic arguments into one.
void logTo(LogSink &sink, int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    sink.handle(level, format, args);
    va_end(args);
}

class LogSinkTest : public ::testing::Test {
protected:
    // The members are declared before sink, so the stream and the captured fields exist when sink
    // is built. The mirror reads debuggerAttached on every call, so changing it later takes
    // effect.
    LogSinkTest()
        : sink(file, LogSink::DebuggerMirror{
                         [this]() { return debuggerAttached; },
                         [this](const std::string &line) {
                             mirrored.push_back(line);
                         }})
    {
    }

    // The file's lines without their time prefix.
    std::vector<std::string> texts() const
    {
        // Every line must carry the prefix, the summary line included.
        static const std::regex prefix(R"(^\d\d:\d\d:\d\d\.\d{3}: )");
        std::vector<std::string> result;
        std::istringstream in(file.str());
        for (std::string line; std::getline(in, line);) {
            EXPECT_TRUE(std::regex_search(line, prefix)) << line;
            result.push_back(std::regex_replace(line, prefix, ""));
        }
        return result;
    }

    std::ostringstream file;
    bool debuggerAttached = false;
    std::vector<std::string> mirrored;
    LogSink sink;
};

} // namespace

TEST_F(LogSinkTest, FloodIsCutAfterThirtyRepeatsAndSummarised)
{
    for (int i = 0; i < 100; ++i)
        logTo(sink, LOG_INFO, "frame dropped %d", 7);
    // A different format ends the flood and triggers the summary line ahead of it.
    logTo(sink, LOG_WARNING, "something else");

    const std::vector<std::string> lines = texts();
    // The count is 1 original + 30 repeats + 1 summary + "something else" = 33, with 69 of the 99
    // repeats dropped.
    ASSERT_EQ(lines.size(), 33u);
    for (size_t i = 0; i < 31; ++i)
        EXPECT_EQ(lines[i], "frame dropped 7");
    EXPECT_EQ(lines[31], "Last log entry repeated for 69 more lines");
    EXPECT_EQ(lines[32], "something else");
}

TEST_F(LogSinkTest, RepeatMeansSameCallSiteAndNearlyTheSameBytes)
{
    // Each candidate follows "value 1" after all 30 repeat slots are used, so a repeat is dropped
    // and a non-repeat is written. Compared with "1", the text "1TUUUUUUUU" adds 84 + 8 × 85 =
    // 764, which is below 765, while "1UUUUUUUUU" adds 9 × 85 = 765. The last case has the same
    // text but the "%s" format, which is a different pointer.
    struct Case {
        const char *text;
        bool sameFormat;
        bool repeat;
    } cases[] = {
        {"1", true, true},             // identical
        {"9", true, true},             // one digit changed
        {"1TUUUUUUUU", true, true},    // byte sums differ by 764
        {"1UUUUUUUUU", true, false},   // ... by 765
        {"1", false, false},           // same text, other call site
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        file.str("");
        // Another message resets the filter, then 1 + 30 repeats fill it.
        logTo(sink, LOG_INFO, "reset");
        for (int i = 0; i < 31; ++i)
            logTo(sink, LOG_INFO, "value %s", "1");
        if (c.sameFormat)
            logTo(sink, LOG_INFO, "value %s", c.text);
        else
            logTo(sink, LOG_INFO, "%s", (std::string("value ") + c.text).c_str());

        // "reset", 31 x "value 1", and the candidate unless dropped.
        const std::vector<std::string> lines = texts();
        const auto reset = std::find(lines.begin(), lines.end(), "reset");
        // The count from "reset" to the end is 1 + 31 + the candidate = 33 lines.
        const bool written = lines.end() - reset == 33;
        EXPECT_EQ(written, !c.repeat);
    }
}

TEST_F(LogSinkTest, LineFeedsSplitIntoLinesWithOnePrefix)
{
    logTo(sink, LOG_INFO, "a\nb\r\n");

    const std::string content = file.str();
    std::istringstream in(content);
    std::vector<std::string> raw;
    for (std::string line; std::getline(in, line);)
        raw.push_back(line);
    ASSERT_EQ(raw.size(), 3u);
    // raw[0] is the prefix plus "a", so dropping its last character gives the prefix. The trailing
    // "\r\n" yields a third line holding only the prefix.
    const std::string prefix = raw[0].substr(0, raw[0].size() - 1);
    EXPECT_EQ(raw[0], prefix + "a");
    EXPECT_EQ(raw[1], prefix + "b");
    EXPECT_EQ(raw[2], prefix);
}

TEST_F(LogSinkTest, DebugLinesReachOnlyTheDebugger)
{
    // With no debugger attached nothing is mirrored, and a debug line never reaches the file.
    logTo(sink, LOG_DEBUG, "hidden detail");
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(mirrored.empty());

    debuggerAttached = true;
    logTo(sink, LOG_DEBUG, "hidden %s", "detail");
    logTo(sink, LOG_ERROR, "broken");

    // The mirror receives the raw message plus "\n", without a prefix and including debug lines.
    EXPECT_EQ(mirrored,
              (std::vector<std::string>{"hidden detail\n", "broken\n"}));
    EXPECT_EQ(texts(), std::vector<std::string>{"broken"});
}

TEST_F(LogSinkTest, LongMessagesAreCutNotOverrun)
{
    const std::string huge(10000, 'x');
    logTo(sink, LOG_INFO, "%s", huge.c_str());
    const std::vector<std::string> lines = texts();
    ASSERT_EQ(lines.size(), 1u);
    // The 10000 ASCII bytes are cut to 4095, and no byte is dropped because nothing is split.
    EXPECT_EQ(lines[0].size(), LogSink::messageBufferSize - 1);

    // Cut inside a three-byte character, at every offset: the line ends
    // with whole characters.
    for (size_t pad = 0; pad < 3; ++pad) {
        file.str(std::string());
        // The padding shifts where the 4095-byte cut falls inside a three-byte sequence.
        std::string text(pad, 'a');
        while (text.size() < 2 * LogSink::messageBufferSize)
            text += "\xe5\xbc\x80"; // one Chinese character
        logTo(sink, LOG_INFO, "%s", text.c_str());
        const std::string line = texts().at(0);
        // (size - pad) % 3 == 0 means only whole characters remain, and at most two bytes are
        // lost, so the size is at least 4093.
        EXPECT_EQ((line.size() - pad) % 3, 0u) << "pad " << pad;
        EXPECT_GE(line.size(), LogSink::messageBufferSize - 3);
    }
}

TEST_F(LogSinkTest, LinesFromManyThreadsStayWhole)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The four threads share one format, and their texts differ only in a few digits, so the
        // repeat filter can drop lines and add summaries. That is why the pattern below accepts
        // summary lines as well.
        threads.emplace_back([this, t]() {
            for (int i = 0; i < 200; ++i)
                logTo(sink, LOG_INFO, "thread %d line %d", t, i);
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    static const std::regex whole(
        R"(^thread \d line \d+$|^Last log entry repeated for \d+ more lines$)");
    // Each line must match one whole pattern, so no line may mix text from two threads.
    for (const std::string &line : texts())
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
}
