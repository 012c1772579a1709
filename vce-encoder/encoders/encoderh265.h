/*
 * Declares the H.265 encoder over Encoder. It overrides the pre-pass trio, because this component
 * exposes a switch, and the two per-frame hooks. The other members are accessors that forward
 * their own name to Encoder's generic calls. Those calls find this codec's property and raise when
 * it is missing or the component refuses. Tier and GOP type are set through the table's value
 * mapping, so H265Tier and H265GOPType hold our values, not the component's.
 */
#pragma once

// The H.265 encoder: the component's H.265 properties (a pre-pass switch
// instead of modes, the IDR period in GOPs), the H.265-only parameters
// (tier, GOP, QP ranges per picture type, header insertion, input queue)
// and the codec's hooks of the pipeline.

#include "encoders/encoder.h"
#include "encoders/picturetypedecision.h"

namespace Plugin {
namespace AMD {

class EncoderH265 : public Encoder {
public:
    // Usage Transcoding, the colour range as asked; raises like Encoder.
    EncoderH265(std::shared_ptr<API::IAPI> videoAPI, const API::Adapter &videoAdapter,
                bool useOpenCLSubmission, bool useOpenCLConversion, ColorFormat colorFormat,
                ColorSpace colorSpace, bool fullRangeColor, bool multiThreading,
                uint64_t queueSize);
    ~EncoderH265() override;

    // The component has a switch: Disabled and Enabled; any mode but
    // Disabled turns it on.
    std::vector<PrePassMode> CapsPrePassMode() override;
    // These override the base versions, which map an enumerated property; here the property is
    // boolean.
    void SetPrePassMode(PrePassMode v) override;
    PrePassMode GetPrePassMode() override;

    void ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket) override;
    const char *ApplyPictureType(amf::AMFSurface *surface, int64_t frameIndex) override;

    // Like every accessor here, this raises on failure.
    void SetHighMotionQualityBoost(bool v)
    {
        SetSwitch(Parameter::HighMotionQualityBoost, v, __func__);
    }
    bool GetHighMotionQualityBoost()
    {
        return GetSwitch(Parameter::HighMotionQualityBoost, __func__);
    }
    std::pair<uint8_t, uint8_t> CapsIFrameQPMinimum()
    {
        return CapsAs<uint8_t>(Parameter::IFrameQPMinimum, __func__);
    }
    std::pair<uint8_t, uint8_t> CapsIFrameQPMaximum()
    {
        return CapsAs<uint8_t>(Parameter::IFrameQPMaximum, __func__);
    }
    std::pair<uint8_t, uint8_t> CapsPFrameQPMinimum()
    {
        return CapsAs<uint8_t>(Parameter::PFrameQPMinimum, __func__);
    }
    std::pair<uint8_t, uint8_t> CapsPFrameQPMaximum()
    {
        return CapsAs<uint8_t>(Parameter::PFrameQPMaximum, __func__);
    }

    std::vector<H265Tier> CapsTier() { return Listed<H265Tier>(Parameter::Tier, __func__); }
    void SetTier(H265Tier v)
    {
        // The value is translated through the parameter table before it is written, and the text
        // appears in any failure message.
        SetEnumeration(Parameter::Tier, int64_t(v), TierToString(v), __func__);
    }
    // Reads the value back through the table's mapping in reverse.
    H265Tier GetTier() { return H265Tier(GetEnumeration(Parameter::Tier, __func__)); }
    std::vector<H265GOPType> CapsGOPType()
    {
        return Listed<H265GOPType>(Parameter::GOPType, __func__);
    }
    void SetGOPType(H265GOPType v)
    {
        SetEnumeration(Parameter::GOPType, int64_t(v), GOPTypeToString(v), __func__);
    }
    H265GOPType GetGOPType() { return H265GOPType(GetEnumeration(Parameter::GOPType, __func__)); }
    // Size and its bounds are written as plain numbers with no range check here; the component
    // decides what it accepts.
    void SetGOPSize(uint32_t v) { SetNumber(Parameter::GOPSize, v, __func__); }
    uint32_t GetGOPSize() { return uint32_t(GetNumber(Parameter::GOPSize, __func__)); }
    void SetGOPSizeMin(uint32_t v) { SetNumber(Parameter::GOPSizeMinimum, v, __func__); }
    uint32_t GetGOPSizeMin() { return uint32_t(GetNumber(Parameter::GOPSizeMinimum, __func__)); }
    void SetGOPSizeMax(uint32_t v) { SetNumber(Parameter::GOPSizeMaximum, v, __func__); }
    uint32_t GetGOPSizeMax() { return uint32_t(GetNumber(Parameter::GOPSizeMaximum, __func__)); }
    void SetIFrameQPMinimum(uint8_t v) { SetNumber(Parameter::IFrameQPMinimum, v, __func__); }
    uint8_t GetIFrameQPMinimum()
    {
        return uint8_t(GetNumber(Parameter::IFrameQPMinimum, __func__));
    }
    void SetIFrameQPMaximum(uint8_t v) { SetNumber(Parameter::IFrameQPMaximum, v, __func__); }
    uint8_t GetIFrameQPMaximum()
    {
        return uint8_t(GetNumber(Parameter::IFrameQPMaximum, __func__));
    }
    void SetPFrameQPMinimum(uint8_t v) { SetNumber(Parameter::PFrameQPMinimum, v, __func__); }
    uint8_t GetPFrameQPMinimum()
    {
        return uint8_t(GetNumber(Parameter::PFrameQPMinimum, __func__));
    }
    void SetPFrameQPMaximum(uint8_t v) { SetNumber(Parameter::PFrameQPMaximum, v, __func__); }
    uint8_t GetPFrameQPMaximum()
    {
        return uint8_t(GetNumber(Parameter::PFrameQPMaximum, __func__));
    }
    // AMF_H265_HEADER_INSERTION_MODE_ENUM values.
    void SetHeaderInsertionMode(uint32_t v)
    {
        SetNumber(Parameter::HeaderInsertionMode, v, __func__);
    }
    uint32_t GetHeaderInsertionMode()
    {
        return uint32_t(GetNumber(Parameter::HeaderInsertionMode, __func__));
    }
    // Gives the range the hardware allows for its input queue.
    std::pair<uint32_t, uint32_t> CapsInputQueueSize()
    {
        return CapsAs<uint32_t>(Parameter::InputQueueSize, __func__);
    }
    void SetInputQueueSize(uint32_t v) { SetNumber(Parameter::InputQueueSize, v, __func__); }
    uint32_t GetInputQueueSize()
    {
        return uint32_t(GetNumber(Parameter::InputQueueSize, __func__));
    }

    // The picture type held back by a skipped frame (Automatic: none).
    PictureType GetDeferredPictureType() const { return pictureTypes.Deferred(); }

private:
    // Holds state shared across ApplyPictureType calls, so each decision can depend on the frames
    // before it.
    PictureTypeDecision pictureTypes;
};

} // namespace AMD
} // namespace Plugin
