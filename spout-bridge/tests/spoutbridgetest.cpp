/*
 * Helpers for tests that load the spout-bridge module into an engine and check its senders from a
 * separate peer program. SetUp points FRAMESHARE_DIR at a temporary directory, and each peer gets
 * the same directory, so both sides share it. Peers write their lines to files in that directory,
 * which are read back afterwards. senders and waitForSender poll the peer's list command.
 * peerPixel, peerFrameNumbers and lastFrameLine pick values out of lines that begin with "frame ".
 */
#include "spoutbridgetest.h"

#include "testsupport/textfiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace std::chrono_literals;

void SpoutBridgeTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    setenv("FRAMESHARE_DIR", dir.path().toUtf8().constData(), 1);
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("spout-bridge"));
}

void SpoutBridgeTest::TearDown()
{
    // On failure only, this prints warnings and worse, plus lines starting with "[win_spout]".
    if (!HasFailure())
        return;
    for (const LogCapture::Line &line : log.lines()) {
        if (line.level <= LOG_WARNING || line.text.find("[win_spout]") == 0)
            std::fprintf(stderr, "log %d: %s\n", line.level, line.text.c_str());
    }
}

std::string SpoutBridgeTest::path(const std::string &name) const
{
    return dir.path().toStdString() + "/" + name;
}

std::unique_ptr<ChildProcess>
SpoutBridgeTest::startPeer(const std::vector<std::string> &arguments,
                           const std::string &outputName)
{
    return std::make_unique<ChildProcess>(
        FRAMESHARE_PEER, arguments,
        std::map<std::string, std::string>{{"FRAMESHARE_DIR", dir.path().toStdString()}},
        path(outputName));
}

std::vector<std::string> SpoutBridgeTest::runPeer(const std::vector<std::string> &arguments)
{
    auto peer = startPeer(arguments, "run.txt");
    // A peer still running after 20 seconds yields an empty list, the same as no output.
    if (!peer->waitForExit(20s).has_value())
        return {};
    return peerOutput("run.txt");
}

std::vector<std::string> SpoutBridgeTest::peerOutput(const std::string &outputName) const
{
    return readLines(path(outputName));
}

std::vector<std::string> SpoutBridgeTest::senders()
{
    std::vector<std::string> names;
    // Each name is the text before the first tab; a line with no tab is taken whole.
    for (const std::string &line : runPeer({"list"}))
        names.push_back(line.substr(0, line.find('\t')));
    return names;
}

bool SpoutBridgeTest::waitForSender(const std::string &name, bool published)
{
    return waitUntil(
        [&]() {
            const auto names = senders();
            const bool found = std::find(names.begin(), names.end(), name) != names.end();
            // Succeeds once the name appears if published is true, or is gone if it is false.
            return found == published;
        },
        10s);
}

int SpoutBridgeTest::logLinesWith(const std::string &text) const
{
    int count = 0;
    for (const LogCapture::Line &line : log.lines())
        count += line.text.find(text) != std::string::npos;
    return count;
}

bool peerPixel(const std::string &line, unsigned x, unsigned y, Bgra &pixel)
{
    // For x=3, y=7 the key is " 3,7="; the eight characters after it become four hex bytes in
    // order.
    const std::string key = " " + std::to_string(x) + "," + std::to_string(y) + "=";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return false;
    const std::string hex = line.substr(at + key.size(), 8);
    if (hex.size() != 8 || hex == "none")
        return false;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(std::strtoul(hex.substr(i * 2, 2).c_str(), nullptr, 16));
    pixel = {bytes[0], bytes[1], bytes[2], bytes[3]};
    return true;
}

std::vector<uint64_t> peerFrameNumbers(const std::vector<std::string> &lines)
{
    std::vector<uint64_t> numbers;
    for (const std::string &line : lines) {
        // A prefix match; the number is parsed after the six characters of "frame ".
        if (line.rfind("frame ", 0) == 0)
            numbers.push_back(std::strtoull(line.c_str() + 6, nullptr, 10));
    }
    return numbers;
}

std::string lastFrameLine(const std::vector<std::string> &lines)
{
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->rfind("frame ", 0) == 0)
            return *line;
    }
    return "";
}
