#pragma once

// The libobs encoder type "amd_amf_h264": an H.264 hardware encoder
// created, configured and updated from the encoder settings.

#include "binding/encoderinterface.h"

namespace Plugin {
namespace AMD {
class EncoderH264;
}

namespace Interface {

class H264Interface : public EncoderInterface {
public:
    static constexpr const char *ClassName = "Plugin::Interface::H264Interface";
    static constexpr const char *Id = "amd_amf_h264";
    static constexpr const char *CodecName = "h264";
    static constexpr const char *Name = "H264/AVC Encoder (AMD Advanced Media Framework)";
    static constexpr AMD::Codec Codec = AMD::Codec::AVC;

    // Registers the type with libobs.
    static void Register();
    // The settings dialog; data is the running encoder's interface or null.
    static obs_properties_t *BuildProperties(void *data);

    // Constructs, configures and starts the encoder; raises with the reason.
    H264Interface(obs_data_t *settings, obs_encoder_t *obsEncoder);
    ~H264Interface() override;

    void Update(obs_data_t *settings) override;

private:
    AMD::EncoderH264 &h264() const;
    bool SupportsBFrames() const;
};

} // namespace Interface
} // namespace Plugin
