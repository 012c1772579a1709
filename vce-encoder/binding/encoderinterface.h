#pragma once

// What the H.264 and the H.265 encoder types of libobs share: the owned
// hardware encoder and the libobs encoder it serves, and the calls libobs
// makes on a running encoder. The codec classes configure the encoder from
// the settings (construction and Update).
//
// The object is libobs's encoder data: get_properties receives it (null for
// the dialog of a type without a running encoder) and the settings view
// keeps it as the properties' parameter.

#include "binding/outputvideo.h"
#include "encoders/encoder.h"

#include <obs.h>

#include <memory>

namespace Plugin {
namespace Interface {

class EncoderInterface {
public:
    virtual ~EncoderInterface();

    EncoderInterface(const EncoderInterface &) = delete;
    EncoderInterface &operator=(const EncoderInterface &) = delete;

    // The hardware encoder; exists from construction to destruction.
    AMD::Encoder &GetEncoder() const { return *encoder; }
    obs_encoder_t *GetOBSEncoder() const { return obsEncoder; }
    // The encoder has been started and not yet stopped.
    bool IsEncoding() const { return encoder && encoder->IsStarted(); }

    // Applies the settings to the encoder; raises on the failures that are
    // not ignored.
    virtual void Update(obs_data_t *settings) = 0;

    bool Encode(encoder_frame *frame, encoder_packet *packet, bool *receivedPacket);
    bool GetExtraData(uint8_t **data, size_t *size);
    void GetVideoInfo(video_scale_info *info);

protected:
    EncoderInterface(obs_encoder_t *obsEncoder);

    // Where the encoder runs and how it is fed, from "Video.API",
    // "Video.Adapter", "OpenCL.Transfer", "OpenCL.Conversion",
    // "MultiThreading" and "QueueSize".
    struct Backend {
        std::shared_ptr<API::IAPI> api;
        API::Adapter adapter;
        bool openclTransfer = false;
        bool openclConversion = false;
        bool multiThreading = false;
        uint64_t queueSize = 0;
    };
    // Raises std::runtime_error when there is no graphics API or the API
    // has no adapter at all.
    static Backend ReadBackend(obs_data_t *settings);

    // Update, Start, Update; the end of both codecs' construction.
    void StartEncoding(obs_data_t *settings);
    // Stops a started encoder and releases it; logs both steps under
    // `destructorName`. Never raises.
    void Finalize(const char *destructorName) noexcept;

    obs_encoder_t *obsEncoder = nullptr;
    OutputVideo video;
    std::unique_ptr<AMD::Encoder> encoder;
};

} // namespace Interface
} // namespace Plugin
