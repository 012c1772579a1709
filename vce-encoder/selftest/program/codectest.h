#pragma once

// One codec on one device: a context bound to the render node, the colour
// converter and the encoder component, a few frames through both, and every
// packet collected after draining.

#include "encoders/encodertypes.h"

#include <vceruntime/amffactory.h>

#include <string>

namespace Plugin::AMD {

struct CodecTestResult {
    enum class Verdict { Passed, NotSupported, Failed };
    Verdict verdict = Verdict::Failed;
    std::string detail; // why it failed, or a summary of what came out
};

class CodecTest {
public:
    static constexpr int Width = 256;
    static constexpr int Height = 144;
    static constexpr int Frames = 5;

    CodecTest(amf::AMFFactory *factory, amf::AMFTrace *trace, int renderNodeFd);

    CodecTestResult Run(Codec codec);

private:
    // "<what> failed, error <text> (code <n>)."
    std::string Failure(const char *what, amf::AMF_RESULT result) const;
    static void FillFrame(amf::AMFSurface *surface, int index);

    amf::AMFFactory *factory;
    amf::AMFTrace *trace;
    int renderNodeFd;
};

} // namespace Plugin::AMD
