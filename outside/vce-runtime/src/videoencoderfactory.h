#pragma once

// Creation of the encoder components ("AMFVideoEncoderVCE_AVC",
// "AMFVideoEncoderHW_HEVC"), called by the factory with a context of this
// runtime. The answer and *out follow AMFFactory::CreateComponent.

#include "runtimecontext.h"

namespace vcert {

amf::AMF_RESULT createVideoEncoder(RuntimeContext *context, const wchar_t *componentId,
                                   amf::AMFComponent **out);

} // namespace vcert
