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

    void LogParameters() override;
    void ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket) override;
    const char *ApplyPictureType(amf::AMFSurface *surface, int64_t frameIndex) override;

    virtual void SetHighMotionQualityBoost(bool v);
    virtual bool GetHighMotionQualityBoost();
    virtual std::pair<uint8_t, uint8_t> CapsQPMinimum();
    virtual std::pair<uint8_t, uint8_t> CapsQPMaximum();
    virtual std::pair<uint8_t, uint8_t> CapsBFrameQP();
    virtual void SetBFrameQP(uint8_t v);
    virtual uint8_t GetBFrameQP();
    // The largest pattern the hardware takes.
    virtual uint8_t CapsBFramePattern();
    // Also the pipeline's B-picture delay.
    virtual void SetBFramePattern(uint8_t v);
    virtual uint8_t GetBFramePattern();
    virtual void SetBFrameDeltaQP(int8_t v);
    virtual int8_t GetBFrameDeltaQP();
    virtual void SetBFrameReferenceEnabled(bool v);
    virtual bool IsBFrameReferenceEnabled();
    virtual void SetBFrameReferenceDeltaQP(int8_t v);
    virtual int8_t GetBFrameReferenceDeltaQP();

    void SetQPMinimum(uint8_t v);
    uint8_t GetQPMinimum();
    void SetQPMaximum(uint8_t v);
    uint8_t GetQPMaximum();
    std::pair<uint32_t, uint32_t> CapsIntraRefreshNumMBsPerSlot();
    void SetIntraRefreshNumMBsPerSlot(uint32_t v);
    uint32_t GetIntraRefreshNumMBsPerSlot();
    void SetIntraRefreshNumOfStripes(uint32_t v);
    uint32_t GetIntraRefreshNumOfStripes();
    void SetHeaderInsertionSpacing(uint32_t v);
    uint32_t GetHeaderInsertionSpacing();

    // The picture type held back by a skipped frame (Automatic: none).
    PictureType GetDeferredPictureType() const { return pictureTypes.Deferred(); }

private:
    PictureTypeDecision pictureTypes;
};

} // namespace AMD
} // namespace Plugin
