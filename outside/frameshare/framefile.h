#pragma once

// The frame file of one sender generation: a page-sized header and two
// page-aligned pixel buffers. The writer fills the buffer that does not
// hold the newest frame, its counter odd meanwhile, then publishes the
// frame number; a reader keeps a copy only when the buffer's counter was
// even before and unchanged after copying.
//
// The file is shared with other processes, which may change or cut it at
// any time: the geometry is taken once when the file is made or opened,
// each frame first checks that the file still has its size, and an access
// to a page that is gone fails the call instead of ending the process.

#include "frameshare.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace frameshare
{

struct FrameFileHeader;

class FrameWriter
{
public:
    // Creates the file exclusively (mode 0600), replacing a stale one of
    // the same name. Null with *error set on failure.
    static std::unique_ptr<FrameWriter> create(const std::string &path, uint32_t width,
                                               uint32_t height, AlphaMode alpha,
                                               std::string *error);
    ~FrameWriter();

    // Publishes one frame of BGRA pixels, pitch bytes a row. Returns its
    // number (1 for the first), or 0 when the file is no longer whole
    // (another process cut or removed it): make a new generation then.
    uint64_t publish(const uint8_t *pixels, uint32_t pitch);

    uint32_t width() const { return frameWidth; }
    uint32_t height() const { return frameHeight; }

    // Marks the file closed for readers that still map it, and removes
    // it from the folder. Does nothing when the file does not exist or is
    // not a regular file (it is removed all the same).
    static void closeAndRemove(const std::string &path);

private:
    FrameWriter() = default;
    bool intact() const;

    int fd = -1;
    FrameFileHeader *header = nullptr;
    uint8_t *base = nullptr;
    size_t mappedSize = 0;
    uint32_t frameWidth = 0, frameHeight = 0, stride = 0;
    size_t bufferOffset[2] = {0, 0};
    uint64_t latestFrame = 0;
};

class FrameReader
{
public:
    // Null with *error set when the file is missing, not a regular file,
    // malformed or of another size than its header says. Never waits for
    // another process (a FIFO in its place is refused).
    static std::unique_ptr<FrameReader> open(const std::string &path, std::string *error);
    ~FrameReader();

    // The geometry the file had when it was opened.
    uint32_t width() const { return frameWidth; }
    uint32_t height() const { return frameHeight; }
    AlphaMode alpha() const { return frameAlpha; }
    // The sender has withdrawn this generation, or the file was cut.
    bool closed() const;
    // Number of the newest published frame (0 before the first).
    uint64_t latest() const;

    // Copies the newest complete frame into dst, a buffer of width x height
    // pixels with pitch bytes a row. False when that is not the file's
    // size, the file was cut, or no complete frame could be copied (dst may
    // then hold a partial copy: copy into a buffer of your own first when
    // that matters). *frame and *timestampNs (monotonic clock) get the
    // copied frame's number and publication time.
    bool read(uint8_t *dst, uint32_t width, uint32_t height, uint32_t pitch, uint64_t *frame,
              uint64_t *timestampNs = nullptr);

private:
    FrameReader() = default;
    bool intact() const;

    int fd = -1;
    const FrameFileHeader *header = nullptr;
    const uint8_t *base = nullptr;
    size_t mappedSize = 0;
    uint32_t frameWidth = 0, frameHeight = 0, stride = 0;
    AlphaMode frameAlpha = AlphaMode::Straight;
    size_t bufferOffset[2] = {0, 0};
};

uint64_t monotonicNs();

} // namespace frameshare
