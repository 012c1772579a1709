// Frames across processes: never a half-written one, and a new generation
// for every new size or restart.

#include "framefile.h"
#include "registry.h"
#include "sharedfolder.h"
#include "spoutdx.h"
#include "spoutlibrary.h"
#include "testpattern.h"

#include <signal.h>

#include <chrono>

using namespace frameshare;

namespace {

// A test pattern for the given frame number, 4 bytes a pixel, which checkPattern can later verify
// and read back.
std::vector<uint8_t> pattern(uint32_t w, uint32_t h, uint32_t frame)
{
	std::vector<uint8_t> pixels((size_t)w * h * 4);
	fillPattern(pixels.data(), w, h, frame);
	return pixels;
}

// Name of a generation's frame file relative to the shared folder: the namespace's file prefix,
// then "-g" and the generation.
std::string frameFile(uint32_t generation)
{
	return filePrefix(kSpoutNamespace) + "-g" + std::to_string(generation);
}

struct Info {
	bool found = false;
	unsigned width = 0, height = 0;
	uint32_t handle = 0, format = 0;
};

// A fresh receiving handle for each query, so nothing from an earlier lookup is reused.
Info senderInfo(const char *name)
{
	SpoutLibrary *spout = GetSpout();
	Info i;
	i.found = spout->GetSenderInfo(name, i.width, i.height, i.handle,
				       i.format);
	spout->Release();
	return i;
}

} // namespace

using FramesTest = SharedFolder;

TEST_F(FramesTest, NoHalfWrittenFrameIsAcceptedUnderStress)
{
	// The writer copies ready frames back to back, faster than the
	// reader copies and checks them, so reads and writes overlap all
	// the time.
	ChildProcess &peer =
		startPeer({"send", "--name", "stress", "--size", "640x360",
			   "--fps", "0", "--cycle", "7"});
	ASSERT_TRUE(waitForOutput(peer, "published"));

	SpoutLibrary *spout = GetSpout();
	std::vector<uint8_t> pixels(640 * 360 * 4);
	int whole = 0, torn = 0, refused = 0;
	auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
	while (std::chrono::steady_clock::now() < end) {
		// A refused read, meaning no new complete frame, is only counted. Only copied frames are
		// checked, and a frame whose pattern fails the check counts as torn.
		if (!spout->ReceiveImage("stress", pixels.data(), 640, 360)) {
			refused++;
			continue;
		}
		uint32_t carried = 0;
		if (checkPattern(pixels.data(), 640, 360, &carried))
			whole++;
		else
			torn++;
	}
	spout->Release();
	std::printf("whole %d, torn %d, refused reads %d\n", whole, torn,
		    refused);
	// Passing needs no torn frame at all and more than 20 whole ones within the 1.5 s.
	EXPECT_EQ(torn, 0);
	EXPECT_GT(whole, 20);
}

TEST_F(FramesTest, SizeChangeMakesANewGenerationAndRemovesTheOldFile)
{
	spoutDX sender;
	sender.SetSenderName("sized");
	ASSERT_TRUE(sender.SendImage(pattern(64, 48, 1).data(), 64, 48));
	uint32_t first = sender.GetSenderHandle();
	ASSERT_TRUE(hasFile(frameFile(first)));
	std::string error;
	// The first generation's file is opened directly so the test can later see it marked closed.
	auto oldReader = FrameReader::open(dir + "/" + frameFile(first), &error);
	ASSERT_TRUE(oldReader) << error;
	EXPECT_FALSE(oldReader->closed());

	// A second sender is published after "sized", so finding "sized" still at index 0 after its
	// size change shows its slot kept its place instead of being published again at the end.
	spoutDX later;
	later.SetSenderName("later");
	ASSERT_TRUE(later.SendImage(pattern(4, 4, 1).data(), 4, 4));

	// The new size must bring a new generation, remove the old frame file and mark it closed for
	// the reader that still holds it.
	ASSERT_TRUE(sender.SendImage(pattern(32, 16, 2).data(), 32, 16));
	uint32_t second = sender.GetSenderHandle();
	EXPECT_NE(second, first);
	EXPECT_FALSE(hasFile(frameFile(first)));
	EXPECT_TRUE(hasFile(frameFile(second)));
	EXPECT_TRUE(oldReader->closed());

	Info info = senderInfo("sized");
	EXPECT_EQ(info.width, 32u);
	EXPECT_EQ(info.height, 16u);
	EXPECT_EQ(info.handle, second);
	EXPECT_EQ(info.format, kFormatBGRA);

	SpoutLibrary *spout = GetSpout();
	char name[256];
	ASSERT_TRUE(spout->GetSender(0, name, sizeof(name)));
	EXPECT_STREQ(name, "sized"); // keeps its place in the listing

	std::vector<uint8_t> pixels(32 * 16 * 4);
	// Asking at the old size fails, because the slot now says 32x16.
	EXPECT_FALSE(spout->ReceiveImage("sized", pixels.data(), 64, 48));
	uint64_t number = 0;
	ASSERT_TRUE(spout->ReceiveImage("sized", pixels.data(), 32, 16, 0,
					&number));
	uint32_t carried = 0;
	ASSERT_TRUE(checkPattern(pixels.data(), 32, 16, &carried));
	EXPECT_EQ(carried, 2u);
	EXPECT_EQ(number, 1u); // the first frame of the new generation

	// No new frame: the caller's pixels stay as they were.
	std::vector<uint8_t> kept = pixels;
	EXPECT_FALSE(spout->ReceiveImage("sized", pixels.data(), 32, 16));
	EXPECT_EQ(pixels, kept);
	spout->Release();
}

TEST_F(FramesTest, SenderRestartingAtTheSameSizeGetsANewGeneration)
{
	// A restart at the same size happens in two ways: a local release followed by sending again,
	// and a peer process killed and started again.
	struct Case {
		const char *how;
		bool killedPeer;
	} cases[] = {{"released and sent again in this process", false},
		     {"peer killed and started again", true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.how);
		std::vector<std::string> peerArgs = {"send", "--name",
						     "again", "--size",
						     "32x32", "--fps", "60"};
		spoutDX local;
		uint32_t before = 0;
		if (c.killedPeer) {
			ChildProcess &peer = startPeer(peerArgs);
			ASSERT_TRUE(waitForOutput(peer, "published"));
			before = senderInfo("again").handle;
			peer.signal(SIGKILL);
			peer.waitForExit(std::chrono::seconds(5));
			ChildProcess &restarted = startPeer(peerArgs);
			ASSERT_TRUE(waitForOutput(restarted, "published"));
		} else {
			local.SetSenderName("again");
			ASSERT_TRUE(local.SendImage(pattern(32, 32, 1).data(),
						    32, 32));
			before = local.GetSenderHandle();
			local.ReleaseSender();
			// After ReleaseSender the name is no longer published at all.
			EXPECT_FALSE(senderInfo("again").found);
			ASSERT_TRUE(local.SendImage(pattern(32, 32, 2).data(),
						    32, 32));
		}
		Info after = senderInfo("again");
		ASSERT_TRUE(after.found);
		EXPECT_EQ(after.width, 32u);
		// The restarted sender must carry a different generation, and the file of the old
		// generation must be gone.
		EXPECT_NE(after.handle, before);
		EXPECT_FALSE(hasFile(frameFile(before)));

		SpoutLibrary *spout = GetSpout();
		std::vector<uint8_t> pixels(32 * 32 * 4);
		uint32_t carried = 0;
		// Polled for up to 5 s, because the restarted peer may not have written a frame yet.
		EXPECT_TRUE(waitUntil(
			[&] {
				return spout->ReceiveImage("again", pixels.data(),
							   32, 32);
			},
			std::chrono::seconds(5)));
		EXPECT_TRUE(checkPattern(pixels.data(), 32, 32, &carried));
		spout->Release();
	}
}
