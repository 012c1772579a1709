// Encoders are not built yet: every encoder id is refused.
#include "videoencoderfactory.h"

namespace vcert {

amf::AMF_RESULT createVideoEncoder(RuntimeContext *, const wchar_t *, amf::AMFComponent **out)
{
    if (out)
        *out = nullptr;
    return amf::AMF_NOT_SUPPORTED;
}

} // namespace vcert
