#pragma once

#include <QtGlobal>

// Routes Qt's warnings (level 200) and critical/fatal messages (level 100)
// into the libobs log; Qt's debug and info messages are dropped.
void installQtMessageHandler();

// The log level for a Qt message type; 0 when the message is dropped.
int logLevelForQtMessage(QtMsgType type);
