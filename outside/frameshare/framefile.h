#pragma once

// The frame file of one sender generation: a page-sized header and two
// page-aligned pixel buffers. The writer fills the buffer that does not
// hold the newest frame, its counter odd meanwhile, then publishes the
// frame number; a reader keeps a copy only when the buffer's counter was
// even before and unchanged after copying.

#include "frameshare.h"

#include <cstdint>
#include <memory>
#include <string>

namespace frameshare {

struct FrameFileHeader;

class FrameWriter {
public:
	// Creates the file exclusively (mode 0600), replacing a stale one of
	// the same name. Null with *error set on failure.
	static std::unique_ptr<FrameWriter>
	create(const std::string &path, uint32_t width, uint32_t height,
	       AlphaMode alpha, std::string *error);
	~FrameWriter();

	// Publishes one frame of BGRA pixels, pitch bytes a row. Returns its
	// number (1 for the first).
	uint64_t publish(const uint8_t *pixels, uint32_t pitch);

	uint32_t width() const;
	uint32_t height() const;

	// Marks the file closed for readers that still map it, and removes
	// it from the folder. Does nothing when the file does not exist.
	static void closeAndRemove(const std::string &path);

private:
	FrameWriter() = default;
	FrameFileHeader *header = nullptr;
	uint8_t *base = nullptr;
	size_t mappedSize = 0;
};

class FrameReader {
public:
	// Null with *error set when the file is missing or malformed.
	static std::unique_ptr<FrameReader> open(const std::string &path,
						 std::string *error);
	~FrameReader();

	uint32_t width() const;
	uint32_t height() const;
	AlphaMode alpha() const;
	// The sender has withdrawn this generation.
	bool closed() const;
	// Number of the newest published frame (0 before the first).
	uint64_t latest() const;

	// Copies the newest complete frame into dst (pitch bytes a row).
	// Retries a few times when the writer overwrites the buffer during
	// the copy; false when no complete frame could be copied (dst may
	// then hold a partial copy: copy into a buffer of your own first
	// when that matters). *frame and *timestampNs (monotonic clock) get
	// the copied frame's number and publication time.
	bool read(uint8_t *dst, uint32_t pitch, uint64_t *frame,
		  uint64_t *timestampNs = nullptr);

private:
	FrameReader() = default;
	FrameFileHeader *header = nullptr;
	const uint8_t *base = nullptr;
	size_t mappedSize = 0;
};

uint64_t monotonicNs();

} // namespace frameshare
