#pragma once

namespace uikit {

// Registers the program's pictures and style sheets (":/res/...").
// Safe to call more than once.
void initResources();

} // namespace uikit
