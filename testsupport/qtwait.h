#pragma once

// Waiting in tests that need the Qt event loop to run meanwhile (web pages,
// widgets, queued calls).

#include <chrono>
#include <functional>

// Processes Qt events until condition holds or timeout passes.
bool waitProcessing(const std::function<bool()> &condition,
                    std::chrono::milliseconds timeout);
// Runs a Qt event loop for the given time.
void processFor(std::chrono::milliseconds duration);
