/*
 * GetSpout hands out a Receiver that answers every SpoutLibrary call under one mutex. It opens the
 * registry at first use and looks senders up with list or find, noting after each lookup whether
 * the registry was busy. ReceiveImage keeps a FrameReader open on the frame file of the sender's
 * current generation and reopens it when the generation changes. It copies only frames newer than
 * the last one it returned, going through its own buffer first. The active sender is only a
 * remembered name, and Release deletes the handle.
 */
#include "spoutlibrary.h"

#include "framefile.h"
#include "registry.h"

#include <cstring>
#include <mutex>
#include <vector>

using namespace frameshare;

namespace
{

class Receiver final : public SpoutLibrary
{
public:
    // A null namespace falls back to kSpoutNamespace.
    explicit Receiver(const char *ns) : ns(ns ? ns : kSpoutNamespace) {}

    int GetSenderCount() override
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<SenderInfo> senders;
        // An unopened or busy registry reads as zero senders; RegistryWasBusy and GetLastErrorText
        // tell these cases apart.
        return listed(&senders) ? int(senders.size()) : 0;
    }

    bool GetSender(int index, char *name, int maxSize) override
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<SenderInfo> senders;
        if (!listed(&senders) || index < 0 || !name || maxSize <= 0 || index >= int(senders.size()))
            return false;
        return copyName(senders[index].name, name, maxSize);
    }

    bool SetActiveSender(const char *name) override
    {
        std::lock_guard<std::mutex> guard(lock);
        SenderInfo info;
        if (!found(name, &info))
            return false;
        // Only the name is kept; GetActiveSender later returns it without checking that the sender
        // is still published.
        active = name;
        return true;
    }

    bool GetActiveSender(char *name, int maxSize) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (active.empty() || !name || maxSize <= 0)
            return false;
        return copyName(active, name, maxSize);
    }

    bool GetSenderInfo(const char *name, unsigned int &width, unsigned int &height,
                       uint32_t &shareHandle, uint32_t &format) override
    {
        std::lock_guard<std::mutex> guard(lock);
        SenderInfo info;
        if (!found(name, &info))
            return false;
        width = info.width;
        height = info.height;
        // The slot's generation is what callers get as the share handle.
        shareHandle = info.generation;
        format = info.format;
        return true;
    }

    bool ReceiveImage(const char *name, unsigned char *pixels, unsigned int width,
                      unsigned int height, unsigned int pitch, uint64_t *frameNumber) override
    {
        std::lock_guard<std::mutex> guard(lock);
        SenderInfo info;
        if (!pixels || !found(name, &info) || info.width != width || info.height != height)
            return false;
        // Reopened whenever the slot shows a new generation. shownFrame goes back to 0 there, so
        // the first frame of the new generation counts as new. If open fails, reader stays null
        // and the next call tries again.
        if (!reader || readerGeneration != info.generation) {
            reader = FrameReader::open(reg->framePath(info.generation), &error);
            readerGeneration = info.generation;
            shownFrame = 0;
        }
        // The slot, the frame file and the caller's buffer must agree.
        if (!reader || reader->width() != width || reader->height() != height)
            return false;
        // No frame newer than the one last returned: false, with the caller's pixels untouched.
        if (reader->latest() == shownFrame)
            return false;
        // Into a buffer of our own first: the caller's keeps its
        // previous frame when no complete one can be copied.
        const uint32_t rowBytes = width * 4;
        buffer.resize(size_t(rowBytes) * height);
        uint64_t frame = 0;
        if (!reader->read(buffer.data(), width, height, rowBytes, &frame))
            return false;
        // Pitch 0 means rows packed tight. Example: width 32 gives rowBytes 128, so pitch becomes
        // 128; a pitch of 100 is refused.
        if (pitch == 0)
            pitch = rowBytes;
        if (pitch < rowBytes)
            return false;
        for (unsigned y = 0; y < height; y++)
            std::memcpy(pixels + size_t(y) * pitch, buffer.data() + size_t(y) * rowBytes, rowBytes);
        // Updated only after the whole frame reached the caller, so a refused call leaves that
        // frame still counting as new.
        shownFrame = frame;
        if (frameNumber)
            *frameNumber = frame;
        return true;
    }

    bool RegistryWasBusy() override
    {
        std::lock_guard<std::mutex> guard(lock);
        return busy;
    }

    const char *GetLastErrorText() override
    {
        std::lock_guard<std::mutex> guard(lock);
        return error.c_str();
    }

    void Release() override { delete this; }

private:
    Registry *registry()
    {
        // The registry is opened once. On failure reg stays null and every later call tries again;
        // a success clears the old error text.
        if (!reg) {
            reg = Registry::open(frameshare::folder(), ns, &error);
            if (reg)
                error.clear();
        }
        return reg.get();
    }

    // Notes whether the registry was busy for the call that got result.
    bool noted(RegistryResult result)
    {
        // busy reflects only the latest registry result. listed and found clear it first, so a
        // call that fails before reaching the registry reports not busy.
        busy = result == RegistryResult::Busy;
        if (busy)
            error = "the sender registry is busy: another process holds its lock";
        return result == RegistryResult::Ok;
    }

    bool listed(std::vector<SenderInfo> *senders)
    {
        busy = false;
        return registry() && noted(reg->list(senders));
    }

    bool found(const char *name, SenderInfo *info)
    {
        busy = false;
        return name && registry() && noted(reg->find(name, info));
    }

    static bool copyName(const std::string &from, char *to, int maxSize)
    {
        // The name must fit with its terminator. Example: a 255-byte name fits maxSize 256, but a
        // 256-byte name does not.
        if (int(from.size()) >= maxSize)
            return false;
        std::memcpy(to, from.c_str(), from.size() + 1);
        return true;
    }

    std::mutex lock;
    std::string ns;
    std::unique_ptr<Registry> reg;
    std::string active;
    std::string error;
    bool busy = false;
    std::unique_ptr<FrameReader> reader;
    uint32_t readerGeneration = 0;
    uint64_t shownFrame = 0;
    std::vector<uint8_t> buffer;
};

} // namespace

SpoutLibrary *GetSpout(const char *ns) { return new Receiver(ns); }
