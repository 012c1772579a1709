#pragma once

// Frames that carry their own number: the first pixel holds the frame
// number, every other pixel a value made from the number and its place, so
// a frame mixed from two frames or half written is told from a whole one.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace frameshare {

inline uint32_t patternPixel(uint32_t frame, uint32_t x, uint32_t y)
{
	uint32_t v = frame * 2654435761u ^ (x * 40503u + y * 2246822519u);
	return v ^ (v >> 15);
}

inline void fillPattern(uint8_t *pixels, uint32_t width, uint32_t height,
			uint32_t frame, size_t pitch = 0)
{
	if (!pitch)
		pitch = (size_t)width * 4;
	for (uint32_t y = 0; y < height; y++) {
		auto *row = reinterpret_cast<uint32_t *>(pixels + y * pitch);
		for (uint32_t x = 0; x < width; x++)
			row[x] = patternPixel(frame, x, y);
	}
	std::memcpy(pixels, &frame, 4);
}

// The frame number the pixels carry, or false when they are not one
// whole pattern frame.
inline bool checkPattern(const uint8_t *pixels, uint32_t width,
			 uint32_t height, uint32_t *frame, size_t pitch = 0)
{
	if (!pitch)
		pitch = (size_t)width * 4;
	uint32_t n;
	std::memcpy(&n, pixels, 4);
	for (uint32_t y = 0; y < height; y++) {
		auto *row = reinterpret_cast<const uint32_t *>(pixels + y * pitch);
		for (uint32_t x = y == 0 ? 1 : 0; x < width; x++)
			if (row[x] != patternPixel(n, x, y))
				return false;
	}
	*frame = n;
	return true;
}

} // namespace frameshare
