// The sender registry: capacity, names, dead senders, the lock of a holder
// that died, and an unusable folder.

#include "processidentity.h"
#include "registry.h"
#include "sharedfolder.h"
#include "spoutdx.h"
#include "spoutlibrary.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>

using namespace frameshare;

namespace {

// A one-pixel image of four bytes, the smallest image SendImage is given throughout these tests.
const uint8_t kPixel[4] = {1, 2, 3, 255};

// Opens a library handle and reads each sender by index into a 256-byte buffer, which holds a
// 255-byte name and its terminator. Names come back in the library's listing order, which the
// tests expect to be oldest first.
std::vector<std::string> senderNames()
{
	SpoutLibrary *spout = GetSpout();
	std::vector<std::string> names;
	// GetSenderCount is asked again on each pass; an index whose GetSender fails is left out
	// rather than listed as an empty name.
	for (int i = 0; i < spout->GetSenderCount(); i++) {
		char name[256];
		if (spout->GetSender(i, name, sizeof(name)))
			names.push_back(name);
	}
	// Paired with the GetSpout above, so each call of this helper releases the handle it took.
	spout->Release();
	return names;
}

// The registry's file name inside the shared folder, built from the Spout namespace prefix;
// compared with files() and used to plant or remove registry files.
std::string registryFile()
{
	return filePrefix(kSpoutNamespace);
}

} // namespace

using RegistryTest = SharedFolder;

TEST_F(RegistryTest, HoldsAtMost255SendersListedOldestFirst)
{
	std::vector<std::unique_ptr<spoutDX>> senders;
	for (int i = 0; i < kMaxSenders; i++) {
		senders.push_back(std::make_unique<spoutDX>());
		senders.back()->SetSenderName(("s" + std::to_string(i)).c_str());
		// The streamed index shows which sender failed to fit when the assertion stops the test.
		ASSERT_TRUE(senders.back()->SendImage(kPixel, 1, 1)) << i;
	}
	spoutDX extra;
	extra.SetSenderName("one too many");
	// One past kMaxSenders is refused with RegistryFull, and the refused object stays usable for
	// the retry below.
	EXPECT_FALSE(extra.SendImage(kPixel, 1, 1));
	EXPECT_EQ(extra.GetSendState(), SendState::RegistryFull);

	std::vector<std::string> names = senderNames();
	ASSERT_EQ(names.size(), 255u);
	EXPECT_EQ(names.front(), "s0");
	EXPECT_EQ(names.back(), "s254");

	// A place that comes free is taken, and listed last.
	senders[7]->ReleaseSender();
	// The slot freed by releasing s7 is reused by the same object that was refused before.
	EXPECT_TRUE(extra.SendImage(kPixel, 1, 1));
	names = senderNames();
	EXPECT_EQ(names.back(), "one too many");
	EXPECT_EQ(std::count(names.begin(), names.end(), "s7"), 0);
}

TEST_F(RegistryTest, DuplicateNamesRefusedNamesCompareByteForByte)
{
	// The peer is another process, so the duplicate check below crosses process boundaries;
	// waiting for "published Stage" ensures the name is registered first.
	ChildProcess &peer = startPeer(
		{"send", "--name", "Stage", "--size", "8x8", "--fps", "30"});
	ASSERT_TRUE(waitForOutput(peer, "published Stage"));

	spoutDX sameName;
	sameName.SetSenderName("Stage");
	// Refused because the peer holds "Stage"; the error text must quote the name.
	EXPECT_FALSE(sameName.SendImage(kPixel, 1, 1));
	EXPECT_EQ(sameName.GetSendState(), SendState::NameTaken);
	EXPECT_NE(std::string(sameName.GetLastErrorText()).find("\"Stage\""),
		  std::string::npos);

	spoutDX otherCase;
	otherCase.SetSenderName("stage");
	// Differs only in case, which is enough for it to be accepted: names are not folded to one
	// case.
	EXPECT_TRUE(otherCase.SendImage(kPixel, 1, 1));

	SpoutLibrary *spout = GetSpout();
	unsigned w = 0, h = 0;
	uint32_t handle = 0, format = 0;
	// Widths tell the holders apart: 8 from the peer's 8x8 frames, 1 from otherCase's 1x1 image.
	// "STAGE" and "Stage " are absent because lookups match exact bytes.
	struct Case {
		const char *name;
		bool found;
		unsigned width;
	} cases[] = {{"Stage", true, 8}, {"stage", true, 1},
		     {"STAGE", false, 0}, {"Stage ", false, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(spout->GetSenderInfo(c.name, w, h, handle, format),
			  c.found);
		if (c.found)
			EXPECT_EQ(w, c.width);
		// SetActiveSender must agree with GetSenderInfo on which names exist.
		EXPECT_EQ(spout->SetActiveSender(c.name), c.found);
	}
	spout->Release();
}

// Lengths of 0, 1, 255 and 256 bytes, plus a name with non-ASCII bytes: the limit counts bytes,
// not characters.
TEST_F(RegistryTest, NamesOfOneTo255Bytes)
{
	struct Case {
		std::string name;
		bool accepted;
	} cases[] = {{"", false},
		     {"a", true},
		     {std::string(255, 'n'), true},
		     {std::string(256, 'n'), false},
		     {"\xe8\x88\x9e\xe5\x8f\xb0 stage", true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name.size());
		spoutDX sender;
		// SetSenderName already reports refusal; SendImage is still called to check the state a
		// refused name leaves.
		EXPECT_EQ(sender.SetSenderName(c.name.c_str()), c.accepted);
		EXPECT_EQ(sender.SendImage(kPixel, 1, 1), c.accepted);
		if (!c.accepted) {
			// A rejected name leaves the sender without a name, so the state is NoName even for
			// the overlong case.
			EXPECT_EQ(sender.GetSendState(), SendState::NoName);
			continue;
		}
		// Listed whole: 255 bytes and the terminator fit 256.
		EXPECT_EQ(senderNames(), std::vector<std::string>{c.name});
	}
}

// Kills a sending peer so it cannot unregister, then checks that this process notices the dead
// owner, drops its slot and frame file, and frees the name.
TEST_F(RegistryTest, SendersOfDeadProcessesAreCleared)
{
	ChildProcess &peer = startPeer(
		{"send", "--name", "Gone", "--size", "16x16", "--fps", "30"});
	// Seeing "generation" means the peer has published, so both of its files exist.
	ASSERT_TRUE(waitForOutput(peer, "generation"));
	std::vector<std::string> before = files();
	ASSERT_EQ(before.size(), 2u); // the registry and the frame file

	// SIGKILL gives the peer no chance to clean up; whatever is removed afterwards is removed by
	// this process.
	peer.signal(SIGKILL);
	peer.waitForExit(std::chrono::seconds(5));

	// The next operation clears the slot and removes the frame file.
	EXPECT_TRUE(senderNames().empty());
	EXPECT_EQ(files(), std::vector<std::string>{registryFile()});
	spoutDX successor;
	successor.SetSenderName("Gone");
	// The dead sender's name can be taken again.
	EXPECT_TRUE(successor.SendImage(kPixel, 1, 1));
}

TEST_F(RegistryTest, ProcessIdentityTellsReusedIdsApart)
{
	// A process id together with its start time identifies a process, so a reused id cannot pass
	// for a dead sender's owner.
	uint64_t start = processStartTime(getpid());
	EXPECT_NE(start, 0u);
	EXPECT_TRUE(processIsSame(getpid(), start));
	// The same id with another start time: a later process that got it.
	EXPECT_FALSE(processIsSame(getpid(), start + 1));

	// The child exits at once and is reaped, so its id names no process and its start time reads
	// as 0.
	pid_t child = fork();
	if (child == 0)
		_exit(0);
	waitpid(child, nullptr, 0);
	EXPECT_EQ(processStartTime(child), 0u);
}

TEST_F(RegistryTest, LockOfAKilledHolderIsRecovered)
{
	spoutDX early;
	early.SetSenderName("early");
	ASSERT_TRUE(early.SendImage(kPixel, 1, 1));

	// The parent blocks on this pipe, so the kill lands only after the child holds the lock.
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	pid_t holder = fork();
	if (holder == 0) {
		std::string error;
		auto reg = Registry::open(dir, kSpoutNamespace, &error);
		if (!reg)
			_exit(1);
		// Held until the child dies; pause() returns only on a handled signal, and SIGKILL ends
		// the child inside it.
		Registry::Lock lock(*reg);
		char c = 1;
		if (write(ready[1], &c, 1) != 1)
			_exit(1);
		pause();
		_exit(0);
	}
	char c = 0;
	ASSERT_EQ(read(ready[0], &c, 1), 1);
	kill(holder, SIGKILL);
	waitpid(holder, nullptr, 0);
	close(ready[0]);
	close(ready[1]);

	// Without recovery the next operation would wait for ever.
	alarm(20);
	std::string error;
	auto reg = Registry::open(dir, kSpoutNamespace, &error);
	ASSERT_TRUE(reg) << error;
	{
		Registry::Lock lock(*reg);
		// recovered() reports that this lock was taken over from a holder that died.
		EXPECT_TRUE(lock.recovered());
	}
	spoutDX later;
	later.SetSenderName("later");
	EXPECT_TRUE(later.SendImage(kPixel, 1, 1));
	// The entry made before the holder died survives recovery, and the listing stays oldest first.
	EXPECT_EQ(senderNames(), (std::vector<std::string>{"early", "later"}));
	// Cancels the alarm so it cannot fire later in the test run.
	alarm(0);
}

// Each case points kFolderVariable at a bad folder. Opening and sending must fail with
// FolderUnusable and an error naming the folder and the cause, and the listing must find no
// senders but record an error.
TEST_F(RegistryTest, UnusableFolderGivesAClearError)
{
	struct Case {
		const char *what;
		std::function<std::string(const std::string &dir)> make;
		const char *expected;
	} cases[] = {
		{"missing folder",
		 [](const std::string &d) { return d + "/missing"; },
		 "No such file or directory"},
		{"a file, not a folder",
		 [](const std::string &d) {
			 std::string path = d + "/plain";
			 std::ofstream(path) << "x";
			 return path;
		 },
		 "not a directory"},
		{"registry readable by others",
		 [](const std::string &d) {
			 std::string path = d + "/open";
			 mkdir(path.c_str(), 0700);
			 std::string reg = path + "/" + registryFile();
			 int fd = open(reg.c_str(), O_CREAT | O_WRONLY, 0644);
			 // open's mode is reduced by the umask; fchmod sets exactly 0644, the group- and
			 // other-readable mode this case needs.
			 fchmod(fd, 0644);
			 close(fd);
			 return path;
		 },
		 "not a registry file"},
		{"registry of another layout",
		 [](const std::string &d) {
			 std::string path = d + "/other";
			 mkdir(path.c_str(), 0700);
			 std::string reg = path + "/" + registryFile();
			 std::ofstream(reg) << "not a registry";
			 // ofstream creates the file with a umask-dependent mode; chmod gives it 0600, so only
			 // its content can make it unacceptable.
			 chmod(reg.c_str(), 0600);
			 return path;
		 },
		 "not a registry file"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string folder = c.make(dir);
		// Overrides the fixture's folder for the remaining cases; TearDown unsets the variable.
		setenv(kFolderVariable, folder.c_str(), 1);

		spoutDX sender;
		EXPECT_FALSE(sender.OpenDirectX11(nullptr));
		sender.SetSenderName("x");
		EXPECT_FALSE(sender.SendImage(kPixel, 1, 1));
		EXPECT_EQ(sender.GetSendState(), SendState::FolderUnusable);
		std::string error = sender.GetLastErrorText();
		EXPECT_NE(error.find(folder), std::string::npos) << error;
		EXPECT_NE(error.find(c.expected), std::string::npos) << error;

		SpoutLibrary *spout = GetSpout();
		EXPECT_EQ(spout->GetSenderCount(), 0);
		EXPECT_STRNE(spout->GetLastErrorText(), "");
		spout->Release();
	}
	// Clean up the made folders for TearDown.
	for (const char *sub : {"open", "other"}) {
		std::string path = dir + "/" + sub;
		// TearDown removes only entries directly in dir, so these sub-folders must be emptied and
		// removed here first.
		unlink((path + "/" + registryFile()).c_str());
		rmdir(path.c_str());
	}
}

// A full folder (a tmpfs with no page left) where no registry exists yet:
// making one must fail with an error, not a bus error on its first write.
// Runs in a child with a mount namespace of its own, where the tiny tmpfs
// goes away with it.
TEST_F(RegistryTest, FullFolderGivesAnErrorInsteadOfABusError)
{
    // The child takes its own mount namespace, so the tiny tmpfs vanishes with it and the test
    // process keeps its view.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 77 means the namespace or mount could not be set up, and the parent skips
        // instead of failing. Remounting / as recursively private keeps the tmpfs from propagating
        // outside the namespace.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0)
            _exit(77);
        // 64 KiB is written into a 16 KiB tmpfs, so the folder ends up full before the registry is
        // made.
        std::ofstream((dir + "/fill").c_str()) << std::string(64 * 1024, 'x');
        spoutDX sender;
        sender.SetSenderName("x");
        const bool sent = sender.SendImage(kPixel, 1, 1);
        const std::string error = sender.GetLastErrorText();
        SpoutLibrary *spout = GetSpout();
        const int listed = spout->GetSenderCount();
        spout->Release();
        // The child cannot report through the test framework, so every check is folded into its
        // exit status.
        const bool clear = !sent && sender.GetSendState() == SendState::FolderUnusable &&
                           error.find("No space left on device") != std::string::npos &&
                           listed == 0;
        // _exit keeps the forked child from returning into the test framework and running the rest
        // of the test run.
        _exit(clear ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace for a tiny tmpfs here";
    // A bus error on the first write into the registry would show here as a signal.
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no FolderUnusable with the folder's error";
}
