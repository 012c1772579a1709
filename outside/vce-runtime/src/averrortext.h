#pragma once

#include <string>

// libavutil's text for an AVERROR code.
std::string averrorText(int code);
