#pragma once

// The receiving side inside libobs: a dynamic BGRA texture that follows the
// frames of one sender generation. Create, update and destroy it inside the
// graphics context.

#include "frameshare.h"

#include <cstdint>
#include <memory>

struct gs_texture;

namespace frameshare {

class FrameReader;

class SharedTexture {
public:
	// Opens the frames of generation shareHandle (as reported by
	// SpoutLibrary::GetSenderInfo) and creates the texture at the
	// sender's size, filled with its newest complete frame if any.
	// Null when that generation is gone.
	static std::unique_ptr<SharedTexture>
	open(uint32_t shareHandle, const char *ns = kSpoutNamespace);
	~SharedTexture();

	// Copies the newest complete frame into the texture when it is newer
	// than the one shown. False when the sender has closed this
	// generation (it went away or changed size).
	bool update();

	struct gs_texture *texture() const;
	unsigned int width() const;
	unsigned int height() const;
	// Number of the frame in the texture (0 before the first).
	uint64_t frameNumber() const;

private:
	SharedTexture() = default;
	std::unique_ptr<FrameReader> reader;
	struct gs_texture *tex = nullptr;
	uint64_t shown = 0;
};

} // namespace frameshare
