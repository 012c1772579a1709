#pragma once

// The interface is set in the "Microsoft YaHei UI" family. Where that family
// is not installed, the system's CJK sans family stands in for it, so that
// Latin and Chinese text share one typeface.

namespace fontfallback {

// Registers the stand-in families; call once the application object exists.
void install();

} // namespace fontfallback
