#pragma once

// The libobs encoder type "amd_amf_h265": an H.265 hardware encoder
// created, configured and updated from the encoder settings.

#include "binding/encoderinterface.h"

namespace Plugin {
namespace AMD {
class EncoderH265;
}

namespace Interface {

class H265Interface : public EncoderInterface {
public:
    static constexpr const char *ClassName = "Plugin::Interface::H265Interface";
    static constexpr const char *Id = "amd_amf_h265";
    static constexpr const char *CodecName = "hevc";
    static constexpr const char *Name = "H265/HEVC Encoder (AMD Advanced Media Framework)";
    static constexpr AMD::Codec Codec = AMD::Codec::HEVC;

    // Registers the type with libobs.
    static void Register();
    // The settings dialog; data is the running encoder's interface or null.
    static obs_properties_t *BuildProperties(void *data);

    // Constructs, configures and starts the encoder; raises with the reason.
    H265Interface(obs_data_t *settings, obs_encoder_t *obsEncoder);
    ~H265Interface() override;

    void Update(obs_data_t *settings) override;

private:
    AMD::EncoderH265 &h265() const;
};

} // namespace Interface
} // namespace Plugin
