/*
 * Reads the properties that both encoder codecs share into EncoderSettings, each under that
 * codec's own name from CommonPropertyNames. It also turns a per-picture "ForcePictureType" value
 * into a ForcedPicture.
 */
#include "videoencodercodec.h"

#include <vceruntime/amfvideoencoder.h>

namespace vcert {

void readCommonSettings(const DescribedProperties &p, const CommonPropertyNames &names,
                        EncoderSettings *s)
{
    amf::amf_int64 usage = intValue(p, names.usage);
    // Both codecs number their usages alike.
    s->lowLatency = usage == AMF_H264_USAGE_ULTRA_LOW_LATENCY || usage == AMF_H264_USAGE_LOW_LATENCY;
    amf::AMFRate rate = p.value(names.frameRate).ToRate();
    // A rate with a zero or negative part leaves frameRateNum and frameRateDen as they were in *s.
    // The aspect ratio below is handled the same way.
    if (rate.num > 0 && rate.den > 0) {
        s->frameRateNum = int(rate.num);
        s->frameRateDen = int(rate.den);
    }
    amf::AMFRatio aspect = p.value(names.aspectRatio).ToRatio();
    if (aspect.num > 0 && aspect.den > 0) {
        s->aspectNum = int(aspect.num);
        s->aspectDen = int(aspect.den);
    }
    s->level = int(intValue(p, names.level));
    s->referenceFrames = int(intValue(p, names.referenceFrames));
    s->adaptiveQuantisation = boolValue(p, names.vbaq);
    s->enforceHrd = boolValue(p, names.enforceHrd);
    s->fillerData = boolValue(p, names.fillerData);
    s->targetBitrate = intValue(p, names.targetBitrate);
    s->peakBitrate = intValue(p, names.peakBitrate);
    s->qpI = int(intValue(p, names.qpI));
    s->qpP = int(intValue(p, names.qpP));
    s->vbvBufferSize = intValue(p, names.vbvBufferSize);
    // The stored integer is divided by 64: 64 gives 1.0 and 32 gives 0.5.
    s->vbvInitialFullness = double(intValue(p, names.vbvFullness)) / 64.0;
    s->deblocking = boolValue(p, names.deblocking);
    // Either the half-pixel or the quarter-pixel property turns sub-pixel motion on.
    s->subPixelMotion = boolValue(p, names.halfPixel) || boolValue(p, names.quarterPixel);
}

ForcedPicture forcedPictureOf(amf::amf_int64 value, bool withB)
{
    switch (value) {
    case AMF_PICTURE_TYPE_SKIP: return ForcedPicture::Skip;
    case AMF_PICTURE_TYPE_IDR: return ForcedPicture::IDR;
    case AMF_PICTURE_TYPE_I: return ForcedPicture::I;
    case AMF_PICTURE_TYPE_P: return ForcedPicture::P;
    // For a codec without B-pictures, a B request falls back to Automatic, so the encoder chooses
    // the picture type.
    case AMF_PICTURE_TYPE_B: return withB ? ForcedPicture::B : ForcedPicture::Automatic;
    default: return ForcedPicture::Automatic;
    }
}

} // namespace vcert
