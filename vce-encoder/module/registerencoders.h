#pragma once

// Registration of the module's encoders with libobs, after the capability
// manager has tested what works.

namespace Plugin::AMD {

// Registers "amd_amf_h264" and "amd_amf_h265", each only when some adapter
// supports its codec; a codec no adapter supports is logged as a warning
// ("[AMF] [H264/AVC] Not supported by any GPU, disabling...").
void RegisterEncoders();

} // namespace Plugin::AMD
