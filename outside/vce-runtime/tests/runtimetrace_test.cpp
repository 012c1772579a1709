// The runtime's trace: which messages reach which writer, and where the
// built-in writers put them.
#include "runtimetestsupport.h"
#include "runtimetrace.h"

#include "testsupport/textfiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace amf;
using vcert::RuntimeTrace;

// A message reaches the writer only when its level is at most both the global level and the
// writer's level. With a global level of WARNING and a writer level of TEST, only ERROR and
// WARNING arrive. NOLOG on either side lets nothing through.
TEST(RuntimeTraceTest, RegisteredWriterReceivesExactlyWhatPassesBothLevels)
{
    struct Case {
        amf_int32 global, writer;
    };
    const Case cases[] = {
        {AMF_TRACE_TEST, AMF_TRACE_TEST},     {AMF_TRACE_WARNING, AMF_TRACE_TEST},
        {AMF_TRACE_TEST, AMF_TRACE_WARNING},  {AMF_TRACE_INFO, AMF_TRACE_DEBUG},
        {AMF_TRACE_ERROR, AMF_TRACE_ERROR},   {AMF_TRACE_NOLOG, AMF_TRACE_INFO},
        {AMF_TRACE_TEST, AMF_TRACE_NOLOG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "global " << c.global << " writer " << c.writer);
        RuntimeTrace trace;
        // The console writer is switched off so these traces do not reach standard error.
        trace.EnableWriter(AMF_TRACE_WRITER_CONSOLE, false);
        RecordingWriter writer;
        trace.RegisterWriter(L"Recorder", &writer, true);
        // A newly registered writer starts at TEST, the most permissive level.
        EXPECT_EQ(trace.GetWriterLevel(L"Recorder"), AMF_TRACE_TEST);
        trace.SetGlobalLevel(c.global);
        trace.SetWriterLevel(L"Recorder", c.writer);

        std::vector<std::wstring> expected;
        // Levels from ERROR to TEST are walked as consecutive integers, each traced once.
        for (amf_int32 level = AMF_TRACE_ERROR; level <= AMF_TRACE_TEST; ++level) {
            const std::wstring message = L"level " + std::to_wstring(level);
            trace.Trace(level, L"Scope", message.c_str());
            if (level <= c.global && level <= c.writer)
                expected.push_back(message);
        }
        std::vector<std::wstring> got;
        for (const auto &line : writer.lines()) {
            EXPECT_EQ(line.scope, L"Scope");
            got.push_back(line.message);
        }
        EXPECT_EQ(got, expected);
    }
}

TEST(RuntimeTraceTest, WritersGetOneLinePerCallAndNothingOnceDisabledOrUnregistered)
{
    RuntimeTrace trace;
    trace.EnableWriter(AMF_TRACE_WRITER_CONSOLE, false);
    RecordingWriter writer;
    trace.RegisterWriter(L"Recorder", &writer, true);
    trace.SetGlobalLevel(AMF_TRACE_TEST);

    // Text is split into one writer call per line, and the line breaks are dropped.
    // "first\nsecond\r\n" gives two lines, with no empty third one. A null scope and message still
    // give one empty line, so three lines in all.
    trace.Trace(AMF_TRACE_ERROR, L"S", L"first\nsecond\r\n");
    trace.Trace(AMF_TRACE_ERROR, nullptr, nullptr);
    ASSERT_EQ(writer.lines().size(), 3u);
    EXPECT_EQ(writer.lines()[0].message, L"first");
    EXPECT_EQ(writer.lines()[1].message, L"second");
    EXPECT_EQ(writer.lines()[2].message, L"");

    // EnableWriter returns true for a writer it knows.
    EXPECT_TRUE(trace.EnableWriter(L"Recorder", false));
    EXPECT_FALSE(trace.WriterEnabled(L"Recorder"));
    trace.Trace(AMF_TRACE_ERROR, L"S", L"while disabled");
    trace.EnableWriter(L"Recorder", true);
    trace.UnregisterWriter(L"Recorder");
    trace.Trace(AMF_TRACE_ERROR, L"S", L"after unregistering");
    // Still three lines: nothing arrived while disabled or after unregistering.
    EXPECT_EQ(writer.lines().size(), 3u);

    // Unknown writers are ignored; built-in ones cannot be unregistered.
    EXPECT_FALSE(trace.EnableWriter(L"Recorder", true));
    // Once Recorder is unregistered it is unknown: EnableWriter returns false and SetWriterLevel
    // returns AMF_TRACE_NOLOG.
    EXPECT_EQ(trace.SetWriterLevel(L"Recorder", AMF_TRACE_INFO), AMF_TRACE_NOLOG);
    // Unregistering the console writer is ignored, so it is still known afterwards.
    trace.UnregisterWriter(AMF_TRACE_WRITER_CONSOLE);
    EXPECT_TRUE(trace.EnableWriter(AMF_TRACE_WRITER_CONSOLE, true));
}

TEST(RuntimeTraceTest, UnregisteredWriterIsNotInUseWhenUnregisterReturns)
{
    // The caller deletes its writer right after unregistering it while
    // other threads keep tracing.
    class SlowWriter : public AMFTraceWriter {
    public:
        void Write(const wchar_t *, const wchar_t *) override
        {
            // active counts writes in progress. The sleep makes an unregister likely to land in
            // the middle of a write.
            ++active;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            ++calls;
            --active;
        }
        void Flush() override {}
        std::atomic<int> active{0}, calls{0};
    };
    RuntimeTrace trace;
    trace.EnableWriter(AMF_TRACE_WRITER_CONSOLE, false);
    std::atomic<bool> stop{false};
    std::atomic<long> traced{0};
    std::thread tracer([&] {
        while (!stop) {
            trace.Trace(AMF_TRACE_ERROR, L"S", L"busy");
            ++traced;
        }
    });
    for (int round = 0; round < 20; ++round) {
        // The writer is destroyed at the end of each round, right after it is unregistered, while
        // the tracer thread keeps running.
        SlowWriter writer;
        trace.RegisterWriter(L"Slow", &writer, true);
        // Waits until the writer is certainly receiving before unregistering it.
        while (writer.calls < 2)
            std::this_thread::yield();
        trace.UnregisterWriter(L"Slow");
        // active at zero means UnregisterWriter waited for any write still running.
        EXPECT_EQ(writer.active, 0);
        const int calls = writer.calls;
        // Two traces begun after the unregistering have ended: neither
        // reached the writer.
        const long after = traced;
        while (traced < after + 2)
            std::this_thread::yield();
        EXPECT_EQ(writer.calls, calls);
    }
    stop = true;
    tracer.join();
}

TEST(RuntimeTraceTest, BuiltInWritersWriteToStandardErrorAndTheTraceFile)
{
    QTemporaryDir dir;
    const std::string filePath = dir.filePath("trace.log").toStdString();
    // Capture begins before the trace exists, so everything its writers print to fd 2 lands in the
    // file.
    StderrCapture captured;
    {
        RuntimeTrace trace;
        // Console starts enabled at warning level.
        EXPECT_TRUE(trace.WriterEnabled(AMF_TRACE_WRITER_CONSOLE));
        EXPECT_FALSE(trace.WriterEnabled(AMF_TRACE_WRITER_FILE));
        EXPECT_FALSE(trace.WriterEnabled(AMF_TRACE_WRITER_DEBUG_OUTPUT));
        trace.SetGlobalLevel(AMF_TRACE_TEST);
        // The é must reach standard error as its UTF-8 bytes. The info line must not appear there:
        // the console stays at warning although the global level is TEST.
        trace.Trace(AMF_TRACE_WARNING, L"Scope", L"console warning \u00e9");
        trace.Trace(AMF_TRACE_INFO, L"Scope", L"console info");

        trace.EnableWriter(AMF_TRACE_WRITER_CONSOLE, false);
        // The debug output writer prints to standard error with a "[debug] " prefix, as the checks
        // below expect.
        trace.EnableWriter(AMF_TRACE_WRITER_DEBUG_OUTPUT, true);
        // The narrow path is widened byte by byte.
        ASSERT_EQ(trace.SetPath(std::wstring(filePath.begin(), filePath.end()).c_str()), AMF_OK);
        trace.EnableWriter(AMF_TRACE_WRITER_FILE, true);
        trace.Trace(AMF_TRACE_ERROR, L"Other", L"after the switch");
    }
    // The trace has been destroyed by this point, so both outputs are read after it has finished.
    const std::string err = captured.text();
    EXPECT_NE(err.find("Warning [Scope] console warning \xc3\xa9\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("console info"), std::string::npos) << err;
    EXPECT_NE(err.find("[debug] "), std::string::npos) << err;
    // find equal to rfind means "after the switch" appears at most once on standard error, since
    // the console writer was already off.
    EXPECT_EQ(err.find("after the switch"), err.rfind("after the switch")) << err;

    const std::string file = readTextFile(filePath);
    EXPECT_NE(file.find("Error [Other] after the switch\n"), std::string::npos) << file;
    // The file holds only messages traced after it was enabled.
    EXPECT_EQ(file.find("console"), std::string::npos) << file;
}

TEST(RuntimeTraceTest, RuntimeCodeTracesFormattedTextThroughTheSharedTrace)
{
    // This instance is shared with runtime code and other tests. Console state and the global
    // level are therefore saved here and restored before any assertion can stop the test.
    RuntimeTrace &trace = RuntimeTrace::instance();
    RecordingWriter writer;
    trace.RegisterWriter(L"Recorder", &writer, true);
    const bool console = trace.WriterEnabled(AMF_TRACE_WRITER_CONSOLE);
    trace.EnableWriter(AMF_TRACE_WRITER_CONSOLE, false);
    const amf_int32 previous = trace.SetGlobalLevel(AMF_TRACE_INFO);

    // runtimeTrace formats printf-style narrow text and converts it to wide, so the UTF-8 bytes
    // for é arrive as one é character. The DEBUG call lies above the INFO global level and is
    // dropped.
    vcert::runtimeTrace(AMF_TRACE_INFO, L"Encoder", "backend %s on %d", "x\xc3\xa9", 7);
    vcert::runtimeTrace(AMF_TRACE_DEBUG, L"Encoder", "not admitted");

    trace.SetGlobalLevel(previous);
    trace.EnableWriter(AMF_TRACE_WRITER_CONSOLE, console);
    trace.UnregisterWriter(L"Recorder");
    ASSERT_EQ(writer.lines().size(), 1u);
    EXPECT_EQ(writer.lines()[0].scope, L"Encoder");
    EXPECT_EQ(writer.lines()[0].message, L"backend x\u00e9 on 7");
}

TEST(RuntimeTraceTest, EveryResultCodeHasItsOwnText)
{
    RuntimeTrace trace;
    std::set<std::wstring> texts;
    const AMF_RESULT codes[] = {
        AMF_OK, AMF_FAIL, AMF_UNEXPECTED, AMF_ACCESS_DENIED, AMF_INVALID_ARG, AMF_OUT_OF_RANGE,
        AMF_OUT_OF_MEMORY, AMF_INVALID_POINTER, AMF_NO_INTERFACE, AMF_NOT_IMPLEMENTED,
        AMF_NOT_SUPPORTED, AMF_NOT_FOUND, AMF_ALREADY_INITIALIZED, AMF_NOT_INITIALIZED,
        AMF_INVALID_FORMAT, AMF_WRONG_STATE, AMF_FILE_NOT_OPEN, AMF_NO_DEVICE,
        AMF_CODEC_NOT_SUPPORTED, AMF_EOF, AMF_REPEAT, AMF_INPUT_FULL, AMF_NEED_MORE_INPUT};
    for (AMF_RESULT code : codes)
        texts.insert(trace.GetResultText(code));
    // Every listed code must have a text that differs from all the others and is not "Unknown",
    // which is kept for codes outside the list, such as 999.
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_EQ(texts.count(L"Unknown"), 0u);
    EXPECT_STREQ(trace.GetResultText(AMF_INPUT_FULL), L"AMF_INPUT_FULL");
    EXPECT_STREQ(trace.GetResultText(AMF_RESULT(999)), L"Unknown");
}
