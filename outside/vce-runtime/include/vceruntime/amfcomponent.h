#pragma once

// Processing components (encoders, the colour converter). A component is
// configured through its described properties, initialised with the input
// format and size, then fed with SubmitInput and drained with QueryOutput.

#include "amfcontext.h"

namespace amf {

class AMFComponent : public AMFPropertyStorageEx {
public:
    static constexpr const char *InterfaceName = "AMFComponent";

    virtual AMF_RESULT Init(AMF_SURFACE_FORMAT format, amf_int32 width, amf_int32 height) = 0;
    virtual AMF_RESULT ReInit(amf_int32 width, amf_int32 height) = 0;
    virtual AMF_RESULT Terminate() = 0;
    // No more input will come: what is queued is finished; QueryOutput
    // answers AMF_EOF once everything has been collected.
    virtual AMF_RESULT Drain() = 0;
    // Drops queued input and output.
    virtual AMF_RESULT Flush() = 0;

    // AMF_OK: taken. AMF_INPUT_FULL: the queue is full, nothing was taken.
    // AMF_EOF after Drain. AMF_NOT_INITIALIZED before Init.
    virtual AMF_RESULT SubmitInput(AMFData *input) = 0;
    // AMF_OK with *output set (the caller owns one reference).
    // AMF_REPEAT: input is being worked on, nothing ready yet.
    // AMF_NEED_MORE_INPUT: nothing is being worked on that could give output.
    // AMF_EOF: drained and everything collected.
    virtual AMF_RESULT QueryOutput(AMFData **output) = 0;

    virtual AMFContext *GetContext() = 0; // not acquired
};

typedef AMFInterfacePtr_T<AMFComponent> AMFComponentPtr;

} // namespace amf
