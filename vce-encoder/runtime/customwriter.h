#pragma once

// Routes the runtime's trace messages into the libobs log, at debug level
// (which messages arrive is decided by the trace levels, see
// AMF::SetDebugTrace).

#include <vceruntime/amftrace.h>

namespace Plugin::AMD {

class CustomWriter : public amf::AMFTraceWriter {
public:
    // Longest message logged, in characters; the rest is cut off.
    static constexpr size_t MaximumLength = 65535;

    void Write(const wchar_t *scope, const wchar_t *message) override;
    void Flush() override;
};

} // namespace Plugin::AMD
