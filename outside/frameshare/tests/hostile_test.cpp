// Shared files that a broken or hostile process made or changes: a reader,
// a lister and a sender in another process each end in bounded time, do
// not crash, and take nothing that does not add up.

#include "framefile.h"
#include "processidentity.h"
#include "registry.h"
#include "registrylayout.h"
#include "sharedfolder.h"
#include "spoutdx.h"
#include "testpattern.h"
#include "testsupport/deadline.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

using namespace frameshare;

namespace
{

// A thread id above the kernel's largest (pid_max is at most 2^22).
constexpr int kNeverAThread = 0x3ffffff0;

// Maps the registry file directly to forge slots and lock words, and moves each case into a
// subfolder of its own. TearDown unmaps the registry, empties and removes every subfolder, and
// points dir back at the base folder before SharedFolder cleans up.
class HostileFilesTest : public SharedFolder
{
protected:
    void TearDown() override
    {
        releaseHostileState();
        for (const std::string &sub : subfolders) {
            dir = sub;
            for (const std::string &name : files())
                unlink((sub + "/" + name).c_str());
            rmdir(sub.c_str());
        }
        // dir is restored so SharedFolder::TearDown removes the folder it made itself.
        if (!base.empty())
            dir = base;
        SharedFolder::TearDown();
    }

    // The registry file, mapped as any process of this user can.
    RegistryFile &registryFile()
    {
        // Mapped once per folder. The descriptor can be closed right after mmap because the
        // mapping stays valid; releaseHostileState unmaps it when the folder changes.
        if (!registry) {
            std::string path = dir + "/" + filePrefix(kSpoutNamespace);
            int fd = open(path.c_str(), O_RDWR);
            EXPECT_GE(fd, 0) << path;
            void *p =
                mmap(nullptr, sizeof(RegistryFile), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            close(fd);
            EXPECT_NE(p, MAP_FAILED);
            registry = static_cast<RegistryFile *>(p);
        }
        return *registry;
    }

    // A slot of this (live) process, written as another program might.
    Slot &forgeSlot(const std::string &name, uint32_t width, uint32_t height,
                    uint32_t generation = 999)
    {
        RegistryFile &file = registryFile();
        // Takes the first slot not in use, zeroes it, and fills it with this live process's pid
        // and start time, so the slot's owner looks alive. Example: the default generation 999
        // gives order 1999. The name is copied without a terminator, and state is set last, after
        // every other field.
        for (Slot &s : file.slots) {
            if (s.state == SlotUsed)
                continue;
            std::memset(&s, 0, sizeof(s));
            s.pid = getpid();
            s.startTime = processStartTime(getpid());
            s.generation = generation;
            s.order = 1000 + generation;
            s.width = width;
            s.height = height;
            s.format = kFormatBGRA;
            std::memcpy(s.name, name.data(), name.size());
            s.nameLength = uint32_t(name.size());
            s.state = SlotUsed;
            return s;
        }
        // When no slot is free the failure is recorded and slot 0 is returned, so the caller still
        // has a slot to write into.
        ADD_FAILURE() << "no free slot";
        return file.slots[0];
    }

    std::string frameFilePath(uint32_t generation) const
    {
        return dir + "/" + filePrefix(kSpoutNamespace) + "-g" + std::to_string(generation);
    }

    // A sender of this process that published one frame.
    void publish(spoutDX &sender, const char *name, uint32_t side, uint32_t frame = 1)
    {
        std::vector<uint8_t> pixels(size_t(side) * side * 4);
        fillPattern(pixels.data(), side, side, frame);
        sender.SetSenderName(name);
        ASSERT_TRUE(sender.SendImage(pixels.data(), side, side)) << sender.GetLastErrorText();
    }

    // A process that holds the registry's lock, stopped.
    void holdLockInStoppedProcess()
    {
        // The peer prints "holding" while it holds the lock. SIGSTOP then freezes it, so it never
        // gives the lock back during the case.
        ChildProcess &holder = startPeer({"hold"});
        ASSERT_TRUE(waitForOutput(holder, "holding"));
        holder.signal(SIGSTOP);
    }

    // Moves this test's shared folder (and its peers') to a new one.
    void useFolderOfItsOwn(const std::string &name)
    {
        // The old folder's registry mapping is dropped first. Subfolders are numbered 0, 1, 2 and
        // so on under the first folder. The environment variable is set so that peers started
        // afterwards inherit the same folder.
        releaseHostileState();
        if (base.empty())
            base = dir;
        std::string sub = base + "/" + std::to_string(subfolders.size());
        ASSERT_EQ(mkdir(sub.c_str(), 0700), 0) << name;
        subfolders.push_back(sub);
        dir = sub;
        setenv(kFolderVariable, dir.c_str(), 1);
    }

    void releaseHostileState()
    {
        if (registry)
            munmap(registry, sizeof(RegistryFile));
        registry = nullptr;
    }

    RegistryFile *registry = nullptr;
    std::string base;
    std::vector<std::string> subfolders;
};

// A peer run against a case. Its exit code must match, printed must appear in its output and
// notPrinted must not; an empty string skips that check.
struct Victim {
    std::vector<std::string> arguments; // of frameshare_peer
    int exitCode;
    const char *printed;    // a text its output holds ("" for none)
    const char *notPrinted; // a text its output must not hold
};

TEST_F(HostileFilesTest, EveryCallEndsInBoundedTimeWithoutACrash)
{
    // Recreated for each case inside its folder. The make lambdas capture these by reference, so
    // they always use the current case's senders.
    std::unique_ptr<spoutDX> good, small, piped;
    struct Case {
        const char *what;
        std::function<void()> make;
        std::vector<Victim> victims;
    };
    const std::vector<std::string> list{"list"};
    auto receive = [](const std::string &name) {
        return std::vector<std::string>{"receive", "--name", name, "--timeout-ms", "1500"};
    };
    auto sendOnce = std::vector<std::string>{"send",     "--name", "other", "--size", "8x8",
                                             "--frames", "3",      "--fps", "0"};
    const Case cases[] = {
        {"a name length of 0x7fffffff",
         [&] { forgeSlot("long", 16, 16).nameLength = 0x7fffffff; },
         {{list, 0, "good\t8x8", "long"}, {receive("long"), 0, "summary frames=0", "sender"}}},
        {"a name length of 256",
         [&] {
             // The whole name field is filled with 'x' and claims 256 bytes; list must still print
             // the good sender and must not print the run of x.
             Slot &s = forgeSlot("x", 16, 16);
             std::memset(s.name, 'x', sizeof(s.name));
             s.nameLength = 256;
         },
         {{list, 0, "good\t8x8", "xxx"}}},
        {"a slot of 0xffffffff x 0xffffffff",
         [&] { forgeSlot("huge", 0xffffffffu, 0xffffffffu); },
         {{list, 0, "good\t8x8", "huge"}, {receive("huge"), 0, "summary frames=0", "sender"}}},
        {"a slot one pixel wider than the largest side",
         [&] { forgeSlot("wide", kMaxSide + 1, 1); },
         {{list, 0, "good\t8x8", "wide"}, {receive("wide"), 0, "summary frames=0", "sender"}}},
        {"a frame file of 256x256 behind a 16x16 slot",
         [&] {
             // A real 16x16 sender whose frame file is then replaced, at the same path, by a
             // 256x256 one. Slot and file disagree, so receive must take no frame.
             publish(*small, "small", 16);
             std::string error;
             auto bigger = FrameWriter::create(frameFilePath(small->GetSenderHandle()), 256, 256,
                                               AlphaMode::Straight, &error);
             ASSERT_TRUE(bigger) << error;
             std::vector<uint8_t> pixels(256 * 256 * 4, 0x7f);
             bigger->publish(pixels.data(), 256 * 4);
         },
         {{receive("small"), 0, "summary frames=0", "frame "}}},
        {"a FIFO for a frame file",
         [&] {
             // The frame file becomes a FIFO, and opening a FIFO for reading can block until a
             // writer appears. receive must still end with no frames, while list still shows the
             // intact slot at 16x16.
             publish(*piped, "piped", 16);
             std::string path = frameFilePath(piped->GetSenderHandle());
             unlink(path.c_str());
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         {{receive("piped"), 0, "summary frames=0", "frame "}, {list, 0, "piped\t16x16", ""}}},
        {"a lock whose owner thread never existed",
         [&] {
             // The lock word gets an owner thread id that can never exist. Peers must give up on
             // the lock instead of hanging: list prints no sender, receive takes no frame, and
             // send reports the registry as busy.
             std::memset(&registryFile().mutex, 0, sizeof(int));
             __atomic_store_n(reinterpret_cast<int *>(&registryFile().mutex), kNeverAThread,
                              __ATOMIC_SEQ_CST);
         },
         {{list, 0, "", "good"},
          {receive("good"), 0, "summary frames=0", "frame "},
          {sendOnce, 0, "state the sender registry is busy", "state sending"}}},
        {"a lock held by a stopped process",
         [&] { holdLockInStoppedProcess(); },
         {{list, 0, "", "good"},
          {receive("good"), 0, "summary frames=0", "frame "},
          {sendOnce, 0, "state the sender registry is busy", "state sending"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in a folder of its own, with one sender that is fine.
        useFolderOfItsOwn(c.what);
        good = std::make_unique<spoutDX>();
        small = std::make_unique<spoutDX>();
        piped = std::make_unique<spoutDX>();
        // One well-formed 8x8 sender is published before the forgery, so list output can show
        // whether the listing survives it.
        publish(*good, "good", 8);
        c.make();
        for (const Victim &v : c.victims) {
            SCOPED_TRACE(v.arguments[0]);
            ChildProcess &peer = startPeer(v.arguments);
            // A result of nullopt means the peer was still running after kMachineWait or was
            // killed by a signal, which fails the expectation, and the peer's output is attached.
            EXPECT_EQ(peer.waitForExit(kMachineWait), std::optional<int>(v.exitCode))
                << "still running or killed by a signal; it printed:\n"
                << output(peer);
            std::string printed = output(peer);
            if (*v.printed)
                EXPECT_NE(printed.find(v.printed), std::string::npos) << printed;
            if (*v.notPrinted)
                EXPECT_EQ(printed.find(v.notPrinted), std::string::npos) << printed;
        }
        // Each case's senders are destroyed here, before the next case moves everything to a new
        // folder.
        good.reset();
        small.reset();
        piped.reset();
    }
}

// Another process cuts a frame file to nothing while it is in use: the
// sender makes a new generation and goes on, the reader follows it.
TEST_F(HostileFilesTest, FrameFileCutShortUnderASenderOrAReader)
{
    // Counts every occurrence; overlapping ones count too, since the search restarts one byte
    // after each match.
    auto count = [](const std::string &text, const std::string &what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    };
    // Reads the number after the last "generation " in the text, whose 11 characters are skipped.
    // Example: "... generation 7" gives 7, and text without it gives 0.
    auto generationIn = [](const std::string &text) {
        size_t at = text.rfind("generation ");
        return at == std::string::npos ? 0u : uint32_t(std::stoul(text.substr(at + 11)));
    };

    // The sender is the other process; this one reads.
    {
        SCOPED_TRACE("under a sender");
        ChildProcess &peer = startPeer({"send", "--name", "cut", "--size", "64x64", "--fps", "60"});
        ASSERT_TRUE(waitForOutput(peer, "published cut 64x64 generation "));
        uint32_t first = generationIn(output(peer));
        // The file is cut to nothing while the peer is sending. The peer must print a second
        // "published cut", stay alive and move to a new generation, and a reader must then get 3
        // checked frames.
        ASSERT_EQ(truncate(frameFilePath(first).c_str(), 0), 0);
        EXPECT_TRUE(
            waitUntil([&] { return count(output(peer), "published cut") >= 2; }, kMachineWait))
            << output(peer);
        EXPECT_FALSE(peer.ended()) << output(peer);
        EXPECT_NE(generationIn(output(peer)), first);
        ChildProcess &reader =
            startPeer({"receive", "--name", "cut", "--frames", "3", "--check", "--quiet"});
        EXPECT_EQ(reader.waitForExit(kMachineWait), std::optional<int>(0)) << output(reader);
    }

    // The reader is the other process; this one sends.
    {
        SCOPED_TRACE("under a reader");
        spoutDX sender;
        uint32_t frame = 1;
        // Each poll sends one new pattern frame, with the frame number rising by one each time,
        // until done() holds or kMachineWait runs out.
        auto sendUntil = [&](const std::function<bool()> &done) {
            return waitUntil(
                [&] {
                    std::vector<uint8_t> pixels(64 * 64 * 4);
                    fillPattern(pixels.data(), 64, 64, frame++);
                    sender.SetSenderName("cut too");
                    sender.SendImage(pixels.data(), 64, 64);
                    return done();
                },
                kMachineWait);
        };
        ChildProcess &reader =
            startPeer({"receive", "--name", "cut too", "--check", "--timeout-ms", "60000"});
        // The reader must already have printed two frames before the file is cut.
        ASSERT_TRUE(sendUntil([&] { return count(output(reader), "frame ") >= 2; }))
            << output(reader);
        uint32_t first = sender.GetSenderHandle();
        ASSERT_EQ(truncate(frameFilePath(first).c_str(), 0), 0);
        // Done once the sender's handle has changed and the reader printed the new generation,
        // followed by a frame line.
        EXPECT_TRUE(sendUntil([&] {
            std::string text = output(reader);
            size_t renewed = text.find("generation " + std::to_string(sender.GetSenderHandle()));
            return sender.GetSenderHandle() != first && renewed != std::string::npos &&
                   text.find("frame ", renewed) != std::string::npos;
        })) << output(reader);
        // The reader is stopped with SIGTERM and must still exit with code 0.
        reader.signal(SIGTERM);
        EXPECT_EQ(reader.waitForExit(kMachineWait), std::optional<int>(0)) << output(reader);
    }
}

} // namespace
