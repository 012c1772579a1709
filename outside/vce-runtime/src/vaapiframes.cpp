/*
 * Holds one VA-API device and its pool of NV12 hardware frames, and copies host frames into new
 * hardware frames. open must succeed before upload. close, which the destructor also runs,
 * releases both references.
 */
#include "vaapiframes.h"

#include "averrortext.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
}

VaapiFrames::~VaapiFrames()
{
    close();
}

bool VaapiFrames::open(const std::string &renderNode, int width, int height, std::string *error)
{
    // Closing first lets open be called again on the same object.
    close();
    int res = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, renderNode.c_str(), nullptr, 0);
    if (res < 0) {
        *error = "no VA device on " + renderNode + ": " + averrorText(res);
        return false;
    }
    frames = av_hwframe_ctx_alloc(device);
    if (!frames) {
        *error = "no VA frames context";
        close();
        return false;
    }
    auto *context = reinterpret_cast<AVHWFramesContext *>(frames->data);
    context->format = AV_PIX_FMT_VAAPI;
    context->sw_format = AV_PIX_FMT_NV12;
    context->width = width;
    context->height = height;
    // The pool is fixed at 24 surfaces, set up when the frames context is initialised.
    context->initial_pool_size = 24;
    res = av_hwframe_ctx_init(frames);
    if (res < 0) {
        *error = "VA frames for NV12 " + std::to_string(width) + "x" + std::to_string(height) +
                 " refused: " + averrorText(res);
        close();
        return false;
    }
    return true;
}

void VaapiFrames::close()
{
    // av_buffer_unref sets the pointer to null, so close can run more than once.
    av_buffer_unref(&frames);
    av_buffer_unref(&device);
}

AVFrame *VaapiFrames::upload(const AVFrame *host, std::string *error)
{
    AVFrame *hardware = av_frame_alloc();
    if (!hardware) {
        *error = "out of memory";
        return nullptr;
    }
    int res = av_hwframe_get_buffer(frames, hardware, 0);
    if (res >= 0)
        res = av_hwframe_transfer_data(hardware, host, 0);
    // Copying the properties carries the host frame's pts onto the hardware frame.
    if (res >= 0)
        res = av_frame_copy_props(hardware, host);
    if (res < 0) {
        *error = "VA upload failed: " + averrorText(res);
        // On any failure the partly filled frame is freed; on success the caller must free the
        // returned frame.
        av_frame_free(&hardware);
        return nullptr;
    }
    return hardware;
}
