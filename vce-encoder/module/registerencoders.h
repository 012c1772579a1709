#pragma once

// Registration of the module's encoders with libobs, after the capability
// manager has tested what works.

namespace Plugin::AMD {

// Registers the H.264 and the H.265 encoder where some adapter supports
// them. The encoder types themselves do not exist yet: for now this only
// tells the log when no adapter supports either codec.
void RegisterEncoders();

} // namespace Plugin::AMD
