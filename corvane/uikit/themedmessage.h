#pragma once

// The program's message presenter: the themed message box, run modally.

#include "base/messagepresenter.h"

bool showThemedMessage(const MessageRequest &request);
