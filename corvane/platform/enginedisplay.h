#pragma once

// Tells libobs which windowing system connection to render with. Must run
// after the Qt application exists and before the engine starts.

namespace enginedisplay {

// Returns false when Qt runs without a native display libobs can use.
bool prepare();

} // namespace enginedisplay
