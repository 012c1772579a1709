// The runtime test program against the real runtime and device trees.

#include "selftest/runtimetestprogram.h"

#include "testsupport/childprocess.h"
#include "testsupport/drmfixturetree.h"
#include "testsupport/textfiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

using namespace std::chrono_literals;
using namespace Plugin::AMD;

namespace {

// Every case starts from this runtime in VCE_ENCODER_RUNTIME, and a case's own environment can
// replace it.
const std::string Runtime = VCE_STANDIN_RUNTIME;

// For example, Fixture("outdated") gives VCE_FIXTURE_RUNTIME_DIR followed by "/outdated.so".
std::string Fixture(const std::string &name)
{
    return std::string(VCE_FIXTURE_RUNTIME_DIR) + "/" + name + ".so";
}

// The program prints this heading before an adapter's codec lines, so the cases use it to tie
// codec results to the adapter they follow.
std::string AdapterLine(const std::string &adapter)
{
    return "AMF Test: Adapter '" + adapter + "':\n";
}

// Each case runs the test program with its environment, then checks the exit status and that the
// output holds the listed texts in the listed order.
TEST(RuntimeTestProgram, ExitStatusTellsWhetherTheRuntimeIsUsable)
{
    DrmFixtureTree cards;
    cards.addStandardCards();
    DrmFixtureTree empty;
    struct Case {
        const char *name;
        std::map<std::string, std::string> environment;
        int status;
        std::vector<std::string> output; // in this order
    };
    const Case cases[] = {
        {"standard cards",
         {{"VCE_ENCODER_SYSFS_ROOT", cards.root()}},
         TestProgramUsable,
         {"AMF Test: 2 adapter(s) found.\n",
          AdapterLine(DrmFixtureTree::StandardFirstName),
          "  H264/AVC: passed (5 frames gave 5 packets, ",
          "  H265/HEVC: passed (5 frames gave 5 packets, ",
          AdapterLine(DrmFixtureTree::StandardSecondName),
          "  H264/AVC: passed (5 frames gave 5 packets, ",
          "  H265/HEVC: not supported",
          "AMF Test: done, the runtime is usable.\n"}},
        {"no devices",
         {{"VCE_ENCODER_SYSFS_ROOT", empty.root()}},
         TestProgramUsable,
         {"AMF Test: 0 adapter(s) found.\n"}},
        {"no runtime named",
         {{"VCE_ENCODER_RUNTIME", ""}},
         TestProgramRuntimeFailed,
         {"AMF Test: VCE_ENCODER_RUNTIME must name the runtime library by its full path."}},
        {"runtime by bare name",
         {{"VCE_ENCODER_RUNTIME", "vce-standin-runtime.so.1"}},
         TestProgramRuntimeFailed,
         {"AMF Test: VCE_ENCODER_RUNTIME must name the runtime library by its full path."}},
        {"runtime missing",
         {{"VCE_ENCODER_RUNTIME", Fixture("missing")}},
         TestProgramRuntimeFailed,
         {"AMF Test: Loading the runtime failed: Unable to load '"}},
        {"runtime outdated",
         {{"VCE_ENCODER_RUNTIME", Fixture("outdated")}},
         TestProgramRuntimeFailed,
         {"The detected AMF runtime is too old",
          "AMF Test: Loading the runtime failed: AMF Runtime is outdated."}},
        {"submission fails",
         {{"VCE_ENCODER_SYSFS_ROOT", cards.root()}, {"VCE_STANDIN_FAIL_SUBMIT_AFTER", "2"}},
         TestProgramEncodeFailed,
         {"  H264/AVC: FAILED (Submitting to the encoder failed, error AMF_FAIL (code 1).)",
          "AMF Test: FAILED.\n"}},
        {"encoder stalls",
         {{"VCE_ENCODER_SYSFS_ROOT", cards.root()}, {"VCE_STANDIN_STALL_QUERY_AFTER", "1"},
          {"VCE_ENCODER_TEST_WATCHDOG_MS", "1000"}},
         TestProgramTimedOut,
         {AdapterLine(DrmFixtureTree::StandardFirstName),
          "AMF Test: timed out after 1000 ms.\n"}},
    };
    // One output file serves every case, and the process id keeps test processes running in
    // parallel from sharing it.
    const std::string outputPath = "/tmp/vce-test-program-" + std::to_string(getpid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case's entries go in after the default, so the map assignment overwrites it: "no
        // runtime named" ends with VCE_ENCODER_RUNTIME set to "".
        std::map<std::string, std::string> environment{{"VCE_ENCODER_RUNTIME", Runtime}};
        for (const auto &[name, value] : c.environment)
            environment[name] = value;
        ChildProcess program(VCE_TEST_PROGRAM, {}, environment, outputPath);
        // The check passes only if waitForExit yields exactly the case's status within 20 s.
        EXPECT_EQ(program.waitForExit(20s), std::optional<int>(c.status));
        const std::string output = readTextFile(outputPath);
        // The search for each text starts where the previous match ended. In "standard cards", the
        // second "H264/AVC: passed" must therefore come after the second adapter's heading.
        size_t from = 0;
        for (const std::string &text : c.output) {
            const size_t at = output.find(text, from);
            EXPECT_NE(at, std::string::npos) << "'" << text << "' in:\n" << output;
            // A missed text leaves the search position where it was, so the texts after it are
            // still checked.
            if (at != std::string::npos)
                from = at + text.size();
        }
    }
    // The file is removed once, after all cases have run.
    unlink(outputPath.c_str());
}

} // namespace
