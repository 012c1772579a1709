#pragma once

// Fixture of the module's tests in libobs: the engine on the test X server
// with this module loaded, the program output read back, the log captured,
// and a folder for the media a test makes.

#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

class MediaSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("media-sources"));
    }

    // Path of name in the test's own folder.
    std::string file(const std::string &name) const
    {
        return dir.path().toStdString() + "/" + name;
    }

    LogCapture log;
    ObsTestEngine engine;
    FrameReader reader;
    QTemporaryDir dir;
};
