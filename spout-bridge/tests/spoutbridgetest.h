#pragma once

// Fixture of the module's tests in libobs: the engine on the test X server
// with spout-bridge loaded, the log captured, and a private folder for the
// shared files, which the peer program in another process uses too.

#include "testsupport/childprocess.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"

#include <publishing/publishingfilter.h>
#include <spout-bridge/spoutbridgecontract.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class SpoutBridgeTest : public ::testing::Test {
protected:
    void SetUp() override;
    // After a failure, prints the log's warnings and errors.
    void TearDown() override;

    // frameshare_peer with arguments, in the test's folder; its output
    // goes to a file of the test's folder named after outputName.
    std::unique_ptr<ChildProcess> startPeer(const std::vector<std::string> &arguments,
                                            const std::string &outputName = "peer.txt");
    // Runs the peer to its end and gives its output lines.
    std::vector<std::string> runPeer(const std::vector<std::string> &arguments);
    std::vector<std::string> peerOutput(const std::string &outputName = "peer.txt") const;
    // Names of the senders now published, oldest first.
    std::vector<std::string> senders();
    // Waits until a sender of that name is published (or, with
    // published false, is not).
    bool waitForSender(const std::string &name, bool published = true);

    // Lines of the log holding text.
    int logLinesWith(const std::string &text) const;

    std::string path(const std::string &name) const;

    QTemporaryDir dir;
    LogCapture log;
    ObsTestEngine engine;
};

// The pixel that a peer's " X,Y=BBGGRRAA" reports in line.
bool peerPixel(const std::string &line, unsigned x, unsigned y, Bgra &pixel);
// The last of the peer's "frame N" lines, or "".
std::string lastFrameLine(const std::vector<std::string> &lines);
// The frame numbers of the peer's "frame N" lines.
std::vector<uint64_t> peerFrameNumbers(const std::vector<std::string> &lines);
