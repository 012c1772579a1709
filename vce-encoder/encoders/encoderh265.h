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
    void SetPrePassMode(PrePassMode v) override;
    PrePassMode GetPrePassMode() override;

    void LogParameters() override;
    void ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket) override;
    const char *ApplyPictureType(amf::AMFSurface *surface, int64_t frameIndex) override;

    virtual void SetHighMotionQualityBoost(bool v);
    virtual bool GetHighMotionQualityBoost();
    virtual std::pair<uint8_t, uint8_t> CapsIFrameQPMinimum();
    virtual std::pair<uint8_t, uint8_t> CapsIFrameQPMaximum();
    virtual std::pair<uint8_t, uint8_t> CapsPFrameQPMinimum();
    virtual std::pair<uint8_t, uint8_t> CapsPFrameQPMaximum();

    std::vector<H265Tier> CapsTier();
    void SetTier(H265Tier v);
    H265Tier GetTier();
    std::vector<H265GOPType> CapsGOPType();
    void SetGOPType(H265GOPType v);
    H265GOPType GetGOPType();
    void SetGOPSize(uint32_t v);
    uint32_t GetGOPSize();
    void SetGOPSizeMin(uint32_t v);
    uint32_t GetGOPSizeMin();
    void SetGOPSizeMax(uint32_t v);
    uint32_t GetGOPSizeMax();
    void SetIFrameQPMinimum(uint8_t v);
    uint8_t GetIFrameQPMinimum();
    void SetIFrameQPMaximum(uint8_t v);
    uint8_t GetIFrameQPMaximum();
    void SetPFrameQPMinimum(uint8_t v);
    uint8_t GetPFrameQPMinimum();
    void SetPFrameQPMaximum(uint8_t v);
    uint8_t GetPFrameQPMaximum();
    // AMF_H265_HEADER_INSERTION_MODE_ENUM values.
    void SetHeaderInsertionMode(uint32_t v);
    uint32_t GetHeaderInsertionMode();
    std::pair<uint32_t, uint32_t> CapsInputQueueSize();
    void SetInputQueueSize(uint32_t v);
    uint32_t GetInputQueueSize();

    // The picture type held back by a skipped frame (Automatic: none).
    PictureType GetDeferredPictureType() const { return pictureTypes.Deferred(); }

private:
    PictureTypeDecision pictureTypes;
};

} // namespace AMD
} // namespace Plugin
