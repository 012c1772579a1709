#pragma once

// A test-only libobs source "corvane_test_recorder" (1600 x 900) that
// records the interaction calls it receives.

#include <obs.hpp>

#include <mutex>
#include <string>
#include <vector>

struct RecordedCall {
    std::string kind; // "click", "move", "wheel", "key", "focus"
    int x = 0, y = 0;
    uint32_t modifiers = 0;
    int button = -1;
    bool flag = false; // mouse up, pointer left, key up, focused
    int clicks = 0;
    int dx = 0, dy = 0;
    std::string text;
    uint32_t nativeScanCode = 0, nativeVirtualKey = 0;
};

void registerRecordingSource();
OBSSourceAutoRelease createRecordingSource();
// The calls source received so far, and forgets them.
std::vector<RecordedCall> takeRecordedCalls(obs_source_t *source);
