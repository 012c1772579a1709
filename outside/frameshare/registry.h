#pragma once

// The registry of one namespace: a shared file of sender slots guarded by a
// process-shared robust mutex. Every operation first clears the slots of
// senders whose process has died (or whose process id now belongs to
// another process), removing their frame files.
//
// Other processes share the file: every slot is checked when read, and the
// lock is waited for a short time only (a holder may be stopped, or the
// lock's owner may never have existed): past it the operation gives up with
// Busy and changes nothing.

#include "frameshare.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frameshare
{

struct RegistryFile;
struct Slot;

struct SenderInfo {
    std::string name;
    uint32_t generation = 0;
    uint64_t order = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = kFormatBGRA;
    AlphaMode alpha = AlphaMode::Straight;
    pid_t pid = 0;
};

enum class RegistryResult { Ok, NameTaken, Full, BadName, NotFound, Busy };

// How long an operation waits for the registry's lock: a small part of a
// frame, as operations run on libobs's graphics thread.
constexpr std::chrono::milliseconds kRegistryLockWait{4};
// After a wait ran out, operations only try the lock (without waiting)
// for this long, so that a holder that stays costs no frame its wait.
constexpr std::chrono::milliseconds kRegistryBusyBackOff{500};

class Registry
{
public:
    // Opens the registry file of ns in folder, creating it when missing.
    // Null with *error set when the folder or the file is unusable.
    static std::unique_ptr<Registry> open(const std::string &folder, const std::string &ns,
                                          std::string *error);
    ~Registry();

    // Prepares the frame file of a new generation; runs before the slot
    // shows the generation, outside the lock. False aborts the
    // registration.
    using Prepare = std::function<bool(uint32_t generation)>;

    // Registers a sender. Names are compared byte for byte.
    RegistryResult add(const std::string &name, uint32_t width, uint32_t height, AlphaMode alpha,
                       int maxSenders, const Prepare &prepare, uint32_t *generation);
    // Gives this process's sender of oldGeneration a new generation at a
    // new size, in its slot: it stays listed throughout and keeps its
    // place.
    RegistryResult renew(uint32_t oldGeneration, uint32_t width, uint32_t height,
                         const Prepare &prepare, uint32_t *generation);
    // Withdraws this process's sender of that generation; its frame file
    // goes in any case. False when the registry was busy: the slot is
    // still there then (try again).
    bool remove(uint32_t generation);

    // Live senders, oldest first.
    RegistryResult list(std::vector<SenderInfo> *senders);
    // Ok, NotFound or Busy.
    RegistryResult find(const std::string &name, SenderInfo *info);

    // Path of the frame file of a generation.
    std::string framePath(uint32_t generation) const;

    // Holds the registry's lock (recovering it from a holder that died),
    // waiting at most wait for it.
    class Lock
    {
    public:
        explicit Lock(Registry &registry, std::chrono::nanoseconds wait = kRegistryLockWait);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;
        // False when the wait ran out (or the lock cannot be had at all).
        bool held() const { return isHeld; }
        bool recovered() const { return wasRecovered; }

    private:
        Registry &reg;
        bool isHeld = false;
        bool wasRecovered = false;
    };

private:
    Registry() = default;
    // Where a registration goes among the slots read under the lock (Ok
    // with *place set, or why not), and how it fills that slot.
    using FindPlace = std::function<RegistryResult(const std::vector<Slot> &slots, int *place)>;
    using FillSlot = std::function<bool(Slot *slot, uint32_t generation)>;
    // A new generation in two holds of the lock, with prepare between
    // them: the place is found and a generation taken, the frame file is
    // made, then the place is found again and the slot filled.
    RegistryResult registerGeneration(const FindPlace &findPlace, const FillSlot &fillSlot,
                                      const Prepare &prepare, uint32_t *generation);
    // Copies every slot (false when the file was cut under us).
    bool readSlots(std::vector<Slot> *slots) const;
    // Writes a slot, its state last.
    bool writeSlot(int index, const Slot &slot);
    bool freeSlot(int index);
    // Clears slots of dead senders and slots that hold no valid sender;
    // slots is the copy read under the lock, kept up to date.
    void sweepDeadSenders(std::vector<Slot> *slots);
    void withdrawFrameFile(uint32_t generation);
    int findSlot(const std::vector<Slot> &slots, const std::string &name) const;
    bool takeGeneration(uint32_t *generation);
    bool fileIntact() const;

    RegistryFile *file = nullptr;
    int fd = -1;
    std::string folderPath;
    std::string prefix;
    // Until then (monotonic ns) a lock is only tried, not waited for.
    uint64_t patientAgainNs = 0;
};

// Whether a slot read from the file holds a sender this library could have
// written: a name of 1 to 255 bytes, sides of 1 to kMaxSide, BGRA.
bool validSender(const Slot &slot);

// Name of the files of ns for this user: "frameshare-<ns>-<uid>".
std::string filePrefix(const std::string &ns);
// Valid namespaces: 1 to 32 of a-z, 0-9, '_' and '-'.
bool validNamespace(const std::string &ns);

} // namespace frameshare
