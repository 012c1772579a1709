// The libobs side: textures read back for sending, and the receiving
// texture that follows a sender's frames.

#include "sharedfolder.h"
#include "sharedtexture.h"
#include "spoutdx.h"
#include "spoutlibrary.h"
#include "testpattern.h"
#include "testsupport/obsengine.h"

using namespace frameshare;

namespace {

// The engine must be running, and the graphics context stays entered for the whole test. Textures
// made by a test are destroyed in TearDown before the context is left.
class ObsFrameShareTest : public SharedFolder {
protected:
	void SetUp() override
	{
		SharedFolder::SetUp();
		ASSERT_TRUE(engine.started());
		obs_enter_graphics();
	}

	void TearDown() override
	{
		for (gs_texture_t *t : textures)
			gs_texture_destroy(t);
		obs_leave_graphics();
		SharedFolder::TearDown();
	}

	gs_texture_t *patternTexture(uint32_t w, uint32_t h, uint32_t frame,
				     gs_color_format format)
	{
		std::vector<uint8_t> pixels((size_t)w * h * 4);
		fillPattern(pixels.data(), w, h, frame);
		const uint8_t *data = pixels.data();
		// Kept so TearDown can destroy it inside the graphics context.
		textures.push_back(
			gs_texture_create(w, h, format, 1, &data, 0));
		return textures.back();
	}

	// The pattern frame a texture shows, or 0 when it shows none.
	static uint32_t patternIn(gs_texture_t *tex)
	{
		// The texture is read back through a staging surface of its own and checked using the
		// mapped linesize. Frame 0 comes back on a failed map or a pattern that does not match.
		uint32_t w = gs_texture_get_width(tex);
		uint32_t h = gs_texture_get_height(tex);
		gs_stagesurf_t *stage = gs_stagesurface_create(
			w, h, gs_texture_get_color_format(tex));
		gs_stage_texture(stage, tex);
		uint8_t *data = nullptr;
		uint32_t linesize = 0;
		uint32_t frame = 0;
		if (gs_stagesurface_map(stage, &data, &linesize)) {
			if (!checkPattern(data, w, h, &frame, linesize))
				frame = 0;
			gs_stagesurface_unmap(stage);
		}
		gs_stagesurface_destroy(stage);
		return frame;
	}

	static uint32_t received(const char *name, uint32_t w, uint32_t h)
	{
		// A fresh handle each time, so no frame counts as already shown and any published frame is
		// returned.
		SpoutLibrary *spout = GetSpout();
		std::vector<uint8_t> pixels((size_t)w * h * 4);
		uint32_t frame = 0;
		if (!spout->ReceiveImage(name, pixels.data(), w, h) ||
		    !checkPattern(pixels.data(), w, h, &frame))
			frame = 0;
		spout->Release();
		return frame;
	}

	ObsTestEngine engine;
	std::vector<gs_texture_t *> textures;
};

} // namespace

TEST_F(ObsFrameShareTest, SentTexturesArriveOneCallLater)
{
	for (gs_color_format format : {GS_BGRA_UNORM, GS_BGRA}) {
		SCOPED_TRACE(format);
		spoutDX sender;
		ASSERT_TRUE(sender.OpenDirectX11(gs_get_device_obj()));
		sender.SetSenderName("gpu");
		gs_texture_t *one = patternTexture(64, 32, 1, format);
		gs_texture_t *two = patternTexture(64, 32, 2, format);

		// The first call only stages, so nothing is published yet and the sender is not
		// initialized. The second call publishes frame 1, and the third publishes frame 2.
		EXPECT_TRUE(sender.SendTexture(one));
		EXPECT_FALSE(sender.IsInitialized());
		EXPECT_TRUE(sender.SendTexture(two));
		EXPECT_EQ(received("gpu", 64, 32), 1u);
		EXPECT_TRUE(sender.SendTexture(one));
		EXPECT_EQ(received("gpu", 64, 32), 2u);

		// Another size: the picture staged at the old size is dropped
		// and the new size is published from the next call on.
		gs_texture_t *small = patternTexture(16, 8, 3, format);
		// The first call at 16x8 builds new surfaces and publishes nothing, so the handle is
		// unchanged. The second call publishes frame 3 under a new generation.
		uint32_t before = sender.GetSenderHandle();
		EXPECT_TRUE(sender.SendTexture(small));
		EXPECT_EQ(sender.GetSenderHandle(), before);
		EXPECT_TRUE(sender.SendTexture(small));
		EXPECT_NE(sender.GetSenderHandle(), before);
		EXPECT_EQ(received("gpu", 16, 8), 3u);
		sender.CloseDirectX11();
	}
}

TEST_F(ObsFrameShareTest, SharedTextureFollowsTheSendersFrames)
{
	spoutDX sender;
	sender.SetSenderName("cpu");
	std::vector<uint8_t> pixels(48 * 24 * 4);
	fillPattern(pixels.data(), 48, 24, 1);
	ASSERT_TRUE(sender.SendImage(pixels.data(), 48, 24));
	uint32_t handle = sender.GetSenderHandle();

	// Opened by the generation the sender reports; it shows frame 1 at once, and after update() it
	// shows frame 2.
	auto shared = SharedTexture::open(handle);
	ASSERT_TRUE(shared);
	EXPECT_EQ(shared->width(), 48u);
	EXPECT_EQ(shared->height(), 24u);
	EXPECT_EQ(patternIn(shared->texture()), 1u);

	fillPattern(pixels.data(), 48, 24, 2);
	ASSERT_TRUE(sender.SendImage(pixels.data(), 48, 24));
	EXPECT_TRUE(shared->update());
	EXPECT_EQ(patternIn(shared->texture()), 2u);
	EXPECT_EQ(shared->frameNumber(), 2u);

	// A new size closes this generation; the texture keeps its picture.
	std::vector<uint8_t> other(8 * 8 * 4);
	fillPattern(other.data(), 8, 8, 3);
	ASSERT_TRUE(sender.SendImage(other.data(), 8, 8));
	// After the size change, update() fails, the texture keeps frame 2, and the old generation,
	// like generation 0, can no longer be opened.
	EXPECT_FALSE(shared->update());
	EXPECT_EQ(patternIn(shared->texture()), 2u);
	EXPECT_FALSE(SharedTexture::open(handle));
	EXPECT_FALSE(SharedTexture::open(0));
}
