// spoutDX::SendTexture: the picture comes back from the GPU through two
// staging surfaces. Each call stages the given texture and publishes the
// surface staged by the call before, whose copy has had a whole frame to
// finish, so mapping it does not wait for the GPU.

#include "spoutdx.h"

#include "spoutdximpl.h"

#include <obs.h>

using namespace frameshare;

namespace {

// Holds two staging surfaces used in turn: next is the one the coming call stages into, and
// staged[i] is true while surface i holds a copy that has not yet been mapped and published.
// width, height and format record what the surfaces were made for, so SendTexture can tell when
// they must be rebuilt.
struct Stager final : spoutDX::TextureStager {
	gs_stagesurf_t *surfaces[2] = {nullptr, nullptr};
	bool staged[2] = {false, false};
	int next = 0;
	uint32_t width = 0;
	uint32_t height = 0;
	gs_color_format format = GS_BGRA;

	Stager(uint32_t w, uint32_t h, gs_color_format f)
		: width(w), height(h), format(f)
	{
		// Either surface may come back null; valid() reports that, and SendTexture then drops the
		// whole stager.
		for (auto &s : surfaces)
			s = gs_stagesurface_create(w, h, f);
	}

	~Stager() override
	{
		// Destroying the surfaces needs the libobs graphics context, so the destructor enters it
		// itself.
		obs_enter_graphics();
		for (auto *s : surfaces)
			gs_stagesurface_destroy(s);
		obs_leave_graphics();
	}

	bool valid() const { return surfaces[0] && surfaces[1]; }
};

} // namespace

bool spoutDX::SendTexture(struct gs_texture *texture)
{
	Impl &d = *impl;
	if (!texture) {
		d.state = SendState::BadImage;
		d.error = "no texture";
		return false;
	}
	gs_color_format format = gs_texture_get_color_format(texture);
	if (format != GS_BGRA && format != GS_BGRA_UNORM) {
		d.state = SendState::BadImage;
		d.error = "texture format is not BGRA";
		return false;
	}
	uint32_t width = gs_texture_get_width(texture);
	uint32_t height = gs_texture_get_height(texture);
	if (width == 0 || height == 0 || width > kMaxSide ||
	    height > kMaxSide) {
		d.state = SendState::BadImage;
		d.error = "texture of " + std::to_string(width) + "x" +
			  std::to_string(height) + " cannot be sent";
		return false;
	}

	auto *stager = static_cast<Stager *>(d.stager.get());
	// Any change of size or format builds a new stager with nothing staged, so the picture staged
	// at the old size is dropped and the first call at the new size publishes nothing. The old
	// stager is reset before the new one is made, so its surfaces are freed first.
	if (!stager || stager->width != width || stager->height != height ||
	    stager->format != format) {
		d.stager.reset();
		d.stager.reset(stager = new Stager(width, height, format));
		d.stagedStale = false;
	}
	if (!stager->valid()) {
		d.stager.reset();
		d.state = SendState::ReadBackFailed;
		d.error = "cannot create staging surfaces";
		return false;
	}
	// After the sender was released, pictures staged before then are forgotten rather than
	// published under the new sender.
	if (d.stagedStale) {
		stager->staged[0] = stager->staged[1] = false;
		d.stagedStale = false;
	}

	// Example: on a fresh stager the first call stages into 0, sets next to 1 and returns true,
	// since staged[1] is false. The second call stages into 1 and then maps 0 to publish the first
	// picture.
	int current = stager->next;
	int previous = 1 - current;
	gs_stage_texture(stager->surfaces[current], texture);
	stager->staged[current] = true;
	stager->next = previous;
	if (!stager->staged[previous])
		return true;

	// Cleared before mapping, so a failed map does not make the same surface be tried again on the
	// next call.
	stager->staged[previous] = false;
	uint8_t *data = nullptr;
	uint32_t linesize = 0;
	if (!gs_stagesurface_map(stager->surfaces[previous], &data, &linesize)) {
		d.state = SendState::ReadBackFailed;
		d.error = "cannot map staging surface";
		return false;
	}
	bool sent = SendImage(data, width, height, linesize);
	gs_stagesurface_unmap(stager->surfaces[previous]);
	return sent;
}
