#pragma once

#include <QtGlobal>

// Routes Qt's warnings (level 200) and critical/fatal messages (level 100)
// into the libobs log; Qt's debug and info messages are dropped.
void installQtMessageHandler();
