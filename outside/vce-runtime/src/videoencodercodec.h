#pragma once

// What differs between the H.264 and the H.265 encoder component: their
// property tables, how those become encoder settings, and the values of
// the per-picture properties. One description per codec
// (h264properties.cpp, h265properties.cpp).

#include "avencodersession.h"
#include "describedproperties.h"
#include "runtimecontext.h"

namespace vcert {

struct VideoEncoderCodec {
    VideoCodec codec;
    const char *label;        // for trace lines: "H.264"
    const char *deviceCodec;  // RuntimeContext::CodecH264 / CodecH265
    const wchar_t *frameSizeProperty;
    const wchar_t *extraDataProperty;
    const wchar_t *outputDataTypeProperty;
    const wchar_t *inputQueueProperty; // null: the default capacity
    void (*declare)(DescribedProperties &properties);
    // The settings from the current values (size taken from Init).
    EncoderSettings (*settings)(const DescribedProperties &properties);
    // "ForcePictureType" of a submitted surface.
    ForcedPicture (*forcedPicture)(amf::amf_int64 value);
    // The output data type property's value for a coded picture.
    amf::amf_int64 (*outputDataType)(CodedPicture picture);
};

const VideoEncoderCodec &h264Codec();
const VideoEncoderCodec &h265Codec();

// Properties both codecs have under their own names, read alike.
struct CommonPropertyNames {
    const wchar_t *usage, *frameRate, *aspectRatio, *level, *referenceFrames, *vbaq, *enforceHrd,
        *fillerData, *targetBitrate, *peakBitrate, *qpI, *qpP, *vbvBufferSize, *vbvFullness,
        *deblocking, *halfPixel, *quarterPixel;
};
const CommonPropertyNames &commonH264Names();
const CommonPropertyNames &commonH265Names();
void readCommonSettings(const DescribedProperties &properties, const CommonPropertyNames &names,
                        EncoderSettings *settings);

// A "ForcePictureType" value; B only where the codec has B-pictures,
// unknown values leave the choice to the encoder.
ForcedPicture forcedPictureOf(amf::amf_int64 value, bool withB);

// Common readers of property values.
inline amf::amf_int64 intValue(const DescribedProperties &p, const wchar_t *name)
{
    return p.value(name).ToInt64();
}
inline bool boolValue(const DescribedProperties &p, const wchar_t *name)
{
    return p.value(name).ToBool();
}

} // namespace vcert
