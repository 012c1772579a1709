#pragma once

// The factory handed out by AMFInit: contexts, components by id, and the
// trace and debug objects. One per loaded runtime.

#include <vceruntime/amffactory.h>

namespace vcert {

class RuntimeFactory : public amf::AMFFactory {
public:
    static RuntimeFactory &instance();

    amf::AMF_RESULT CreateContext(amf::AMFContext **context) override;
    amf::AMF_RESULT CreateComponent(amf::AMFContext *context, const wchar_t *componentId,
                                    amf::AMFComponent **component) override;
    amf::AMF_RESULT GetTrace(amf::AMFTrace **trace) override;
    amf::AMF_RESULT GetDebug(amf::AMFDebug **debug) override;
};

} // namespace vcert
