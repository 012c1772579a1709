/*
 * Declares the H.264 encoder, which adds H.264-only parameter accessors over Encoder and overrides
 * the two per-frame hooks. Most accessors pass their own name to a generic Encoder call such as
 * SetNumber, GetNumber, SetSwitch or GetSwitch. That call looks up this codec's property row and
 * raises when the codec has no such row or the component rejects the call. The picture-type
 * decision object is the class's only state of its own: ApplyPictureType updates it per frame, and
 * GetDeferredPictureType reads it back.
 */
#pragma once

// The H.264 encoder: the component's H.264 properties, the H.264-only
// parameters (QP range, B-pictures, intra refresh, header spacing) and the
// codec's hooks of the pipeline.

#include "encoders/encoder.h"
#include "encoders/picturetypedecision.h"

namespace Plugin {
namespace AMD {

class EncoderH264 : public Encoder {
public:
    // Usage Transcoding, the colour range as asked; raises like Encoder.
    EncoderH264(std::shared_ptr<API::IAPI> videoAPI, const API::Adapter &videoAdapter,
                bool useOpenCLSubmission, bool useOpenCLConversion, ColorFormat colorFormat,
                ColorSpace colorSpace, bool fullRangeColor, bool multiThreading,
                uint64_t queueSize);
    ~EncoderH264() override;

    void ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket) override;
    const char *ApplyPictureType(amf::AMFSurface *surface, int64_t frameIndex) override;

    // Every setter here raises on failure, so callers either see the value applied or get an
    // exception.
    void SetHighMotionQualityBoost(bool v)
    {
        SetSwitch(Parameter::HighMotionQualityBoost, v, __func__);
    }
    bool GetHighMotionQualityBoost()
    {
        return GetSwitch(Parameter::HighMotionQualityBoost, __func__);
    }
    // Gives the hardware's allowed range for the QP floor; the QP ceiling and the B-picture QP
    // have ranges of their own below.
    std::pair<uint8_t, uint8_t> CapsQPMinimum()
    {
        return CapsAs<uint8_t>(Parameter::QPMinimum, __func__);
    }
    std::pair<uint8_t, uint8_t> CapsQPMaximum()
    {
        return CapsAs<uint8_t>(Parameter::QPMaximum, __func__);
    }
    std::pair<uint8_t, uint8_t> CapsBFrameQP()
    {
        return CapsAs<uint8_t>(Parameter::BFrameQP, __func__);
    }
    void SetBFrameQP(uint8_t v) { SetNumber(Parameter::BFrameQP, v, __func__); }
    // The casts keep only the low bits, so the component's value is expected to fit the return
    // type.
    uint8_t GetBFrameQP() { return uint8_t(GetNumber(Parameter::BFrameQP, __func__)); }
    // The largest pattern the hardware takes.
    uint8_t CapsBFramePattern()
    {
        // Only the upper bound of the component's range is returned; the lower bound is dropped.
        return uint8_t(CapsNumber(Parameter::BFramePattern, __func__).second);
    }
    // Also the pipeline's B-picture delay.
    void SetBFramePattern(uint8_t v);
    uint8_t GetBFramePattern() { return uint8_t(GetNumber(Parameter::BFramePattern, __func__)); }
    void SetBFrameDeltaQP(int8_t v) { SetNumber(Parameter::BFrameDeltaQP, v, __func__); }
    int8_t GetBFrameDeltaQP() { return int8_t(GetNumber(Parameter::BFrameDeltaQP, __func__)); }
    void SetBFrameReferenceEnabled(bool v) { SetSwitch(Parameter::BFrameReference, v, __func__); }
    bool IsBFrameReferenceEnabled() { return GetSwitch(Parameter::BFrameReference, __func__); }
    void SetBFrameReferenceDeltaQP(int8_t v)
    {
        SetNumber(Parameter::BFrameReferenceDeltaQP, v, __func__);
    }
    int8_t GetBFrameReferenceDeltaQP()
    {
        return int8_t(GetNumber(Parameter::BFrameReferenceDeltaQP, __func__));
    }

    void SetQPMinimum(uint8_t v) { SetNumber(Parameter::QPMinimum, v, __func__); }
    uint8_t GetQPMinimum() { return uint8_t(GetNumber(Parameter::QPMinimum, __func__)); }
    void SetQPMaximum(uint8_t v) { SetNumber(Parameter::QPMaximum, v, __func__); }
    uint8_t GetQPMaximum() { return uint8_t(GetNumber(Parameter::QPMaximum, __func__)); }
    std::pair<uint32_t, uint32_t> CapsIntraRefreshNumMBsPerSlot()
    {
        return CapsAs<uint32_t>(Parameter::IntraRefreshMacroblocksPerSlot, __func__);
    }
    void SetIntraRefreshNumMBsPerSlot(uint32_t v)
    {
        SetNumber(Parameter::IntraRefreshMacroblocksPerSlot, v, __func__);
    }
    uint32_t GetIntraRefreshNumMBsPerSlot()
    {
        return uint32_t(GetNumber(Parameter::IntraRefreshMacroblocksPerSlot, __func__));
    }
    void SetIntraRefreshNumOfStripes(uint32_t v)
    {
        SetNumber(Parameter::IntraRefreshStripes, v, __func__);
    }
    uint32_t GetIntraRefreshNumOfStripes()
    {
        return uint32_t(GetNumber(Parameter::IntraRefreshStripes, __func__));
    }
    void SetHeaderInsertionSpacing(uint32_t v)
    {
        SetNumber(Parameter::HeaderInsertionSpacing, v, __func__);
    }
    uint32_t GetHeaderInsertionSpacing()
    {
        return uint32_t(GetNumber(Parameter::HeaderInsertionSpacing, __func__));
    }

    // The picture type held back by a skipped frame (Automatic: none).
    PictureType GetDeferredPictureType() const { return pictureTypes.Deferred(); }

private:
    // Carries state from one ApplyPictureType call to the next, so each decision can depend on the
    // frames before it.
    PictureTypeDecision pictureTypes;
};

} // namespace AMD
} // namespace Plugin
