#pragma once

// VA-API surfaces for one encoding session: a device opened on a DRM render
// node and a pool of NV12 hardware frames that host pictures are uploaded
// into.

#include <string>

struct AVBufferRef;
struct AVFrame;

class VaapiFrames {
public:
    VaapiFrames() = default;
    VaapiFrames(const VaapiFrames &) = delete;
    VaapiFrames &operator=(const VaapiFrames &) = delete;
    ~VaapiFrames();

    // False with the reason in *error when the node has no working VA device.
    bool open(const std::string &renderNode, int width, int height, std::string *error);
    void close();
    AVBufferRef *framesContext() const { return frames; }
    // A new hardware frame holding the host frame's pixels and pts, or null.
    AVFrame *upload(const AVFrame *host, std::string *error);

private:
    AVBufferRef *device = nullptr;
    AVBufferRef *frames = nullptr;
};
