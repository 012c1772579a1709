/*
 * Checks that installing the Qt message handler forwards warnings and critical messages to the log
 * at their levels, already formatted and with UTF-8 bytes unchanged, while debug and info messages
 * are dropped.
 */
#include "qtmessages.h"

#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

TEST(QtMessages, WarningsAndErrorsReachTheLogDebugDoesNot)
{
    LogCapture log;
    installQtMessageHandler();

    qDebug("debug detail");
    qInfo("info detail");
    qWarning("QWidget: something odd %d", 7);
    qCritical("\xe7\xbd\x91\xe7\xbb\x9c broken");

    const std::vector<LogCapture::Line> lines = log.lines();
    // Two lines, because the debug and info messages never reach the log.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LOG_WARNING);
    EXPECT_EQ(lines[0].text, "QWidget: something odd 7");
    EXPECT_EQ(lines[1].level, LOG_ERROR);
    EXPECT_EQ(lines[1].text, "\xe7\xbd\x91\xe7\xbb\x9c broken");
    // Restores Qt's default handler, so later tests do not log through this one.
    qInstallMessageHandler(nullptr);
}
