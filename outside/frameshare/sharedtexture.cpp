/*
 * Mirrors the frames of one sender generation into a dynamic BGRA libobs texture. open builds the
 * generation's frame-file path from the namespace prefix, opens a FrameReader on it, creates a
 * texture of the reader's size and fills it once through update. Later calls to update copy only
 * when the reader's latest frame differs from the one shown, and report whether the sender has
 * closed that generation.
 */
#include "sharedtexture.h"

#include "framefile.h"
#include "registry.h"

#include <obs.h>

#include <vector>

namespace frameshare
{

std::unique_ptr<SharedTexture> SharedTexture::open(uint32_t shareHandle, const char *ns)
{
    // A null ns means the default namespace; generation 0 is never opened.
    std::string name = ns ? ns : kSpoutNamespace;
    if (shareHandle == 0 || !validNamespace(name))
        return nullptr;
    // For example, with prefix "frameshare-spout-1000" and generation 7, the path ends in
    // "/frameshare-spout-1000-g7".
    std::string path = folder() + "/" + filePrefix(name) + "-g" + std::to_string(shareHandle);
    std::string error;
    std::unique_ptr<FrameReader> reader = FrameReader::open(path, &error);
    if (!reader)
        return nullptr;
    gs_texture_t *tex =
        gs_texture_create(reader->width(), reader->height(), GS_BGRA, 1, nullptr, GS_DYNAMIC);
    if (!tex)
        return nullptr;
    std::unique_ptr<SharedTexture> shared(new SharedTexture);
    shared->reader = std::move(reader);
    shared->tex = tex;
    shared->update();
    return shared;
}

SharedTexture::~SharedTexture() { gs_texture_destroy(tex); }

bool SharedTexture::update()
{
    if (reader->latest() != shown) {
        // A frame is taken only when copied whole; otherwise the
        // texture keeps the one it has.
        thread_local std::vector<uint8_t> buffer;
        // BGRA rows are packed at 4 bytes per pixel: 1920 wide gives 7680 bytes per row and a
        // buffer of 7680 * 1080 bytes.
        uint32_t rowBytes = reader->width() * 4;
        buffer.resize((size_t)rowBytes * reader->height());
        uint64_t frame = 0;
        if (reader->read(buffer.data(), reader->width(), reader->height(), rowBytes, &frame)) {
            gs_texture_set_image(tex, buffer.data(), rowBytes, false);
            shown = frame;
        }
    }
    return !reader->closed();
}

gs_texture *SharedTexture::texture() const { return tex; }

unsigned int SharedTexture::width() const { return reader->width(); }

unsigned int SharedTexture::height() const { return reader->height(); }

uint64_t SharedTexture::frameNumber() const { return shown; }

} // namespace frameshare
