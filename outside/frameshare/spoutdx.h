#pragma once

// Sending side of the frame-sharing library: one object publishes one
// sender (a name, a size and its newest frame) that other processes of the
// same user on this machine can list and read.
//
// Not thread-safe: callers serialise every call on one object.

#include "frameshare.h"

#include <cstdint>
#include <memory>
#include <string>

struct gs_texture;

class spoutDX {
public:
	// ns: the registry namespace ("spout" unless another family of
	// senders shares the folder).
	explicit spoutDX(const char *ns = frameshare::kSpoutNamespace);
	~spoutDX();
	spoutDX(const spoutDX &) = delete;
	spoutDX &operator=(const spoutDX &) = delete;

	// Attaches to the registry. device is the graphics device the caller
	// renders with; it may be null (frames are read back through libobs's
	// current graphics context, or given as CPU images). False when the
	// registry cannot be opened; GetSendState() and GetLastErrorText() say
	// why. Sends made later retry the attachment.
	bool OpenDirectX11(void *device = nullptr);
	// Withdraws the sender and detaches from the registry; frees the
	// read-back surfaces (inside the graphics context).
	void CloseDirectX11();

	// Most senders this object accepts in the registry (1 to 255).
	void SetMaxSenders(int maxSenders);
	int GetMaxSenders() const;

	// The name the next send publishes under (1 to 255 bytes; a longer
	// one is refused). A sender already published under another name is
	// withdrawn. False for an empty or too long name.
	bool SetSenderName(const char *name);
	const char *GetName() const;

	// Alpha of the published pixels (stored in the sender's slot).
	void SetAlphaMode(frameshare::AlphaMode mode);

	// Publishes a libobs texture (GS_BGRA or GS_BGRA_UNORM). Call on the
	// graphics thread inside the graphics context. The texture is copied
	// to a staging surface; the surface staged by the previous call is
	// read back and published, so the GPU copy never stalls this call and
	// receivers see each texture one call later. False on failure (see
	// GetSendState()).
	bool SendTexture(struct gs_texture *texture);

	// Publishes BGRA pixels of width x height. pitch is the bytes per row
	// (0: width * 4). False on failure (see GetSendState()).
	bool SendImage(const unsigned char *pixels, unsigned int width,
		       unsigned int height, unsigned int pitch = 0);

	// Withdraws the sender (its slot and frame file go); the name stays
	// set, so the next send publishes again.
	void ReleaseSender();

	// True while a sender is published.
	bool IsInitialized() const;
	unsigned int GetWidth() const;
	unsigned int GetHeight() const;
	// Number of the last published frame (first is 1; 0 before any).
	uint64_t GetFrame() const;
	// Generation of the published sender (what receivers open), or 0.
	uint32_t GetSenderHandle() const;

	// Outcome of the last operation; callers log when it changes.
	frameshare::SendState GetSendState() const;
	// Details of the last failure (path and system error), "" when none.
	const char *GetLastErrorText() const;

	// Inner parts; public only for the libobs read-back file.
	struct Impl;
	struct TextureStager {
		virtual ~TextureStager() = default;
	};

private:
	std::unique_ptr<Impl> impl;
};
