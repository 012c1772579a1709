/*
 * Keeps the per-user, per-namespace registry of senders: a fixed-size file mapped shared, guarded
 * by a process-shared robust mutex, with one slot per sender. open creates the file whole under a
 * temporary name when it is missing, then checks its owner, mode, size and layout. Every public
 * operation takes a Lock, copies the slots, sweeps out slots of dead processes and removes their
 * frame files, then searches or writes. add and renew supply their search and fill steps to
 * registerGeneration, which takes a generation number, makes the frame file outside the lock, then
 * writes the slot. Each access to the mapping goes through runGuarded, so a file cut by another
 * process fails the call.
 */
#include "registry.h"

#include "busfaultguard.h"
#include "framefile.h"
#include "processidentity.h"
#include "registrylayout.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

namespace frameshare
{

namespace
{

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string systemError(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// Maps exactly one RegistryFile, readable and writable, shared with other processes; null when
// mmap fails, with errno left as mmap set it.
RegistryFile *mapRegistry(int fd)
{
    void *p = mmap(nullptr, sizeof(RegistryFile), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<RegistryFile *>(p);
}

// Makes a ready registry under a temporary name and links it to path, so
// that no process ever sees a half-made one. EEXIST from link means another
// process won the race; its file is then used.
bool createRegistry(const std::string &path, std::string *error)
{
    std::random_device rd;
    // The pid and a random number keep the temporary names of racing processes apart; O_EXCL then
    // fails instead of reusing another process's file.
    std::string tmp = path + ".new." + std::to_string(getpid()) + "." + std::to_string(rd());
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = systemError("cannot create", tmp);
        return false;
    }
    bool ok = false;
    RegistryFile *reg = nullptr;
    // posix_fallocate reserves the pages now: in a full folder the sparse
    // file's first write would raise a bus error instead.
    int rc = ftruncate(fd, sizeof(RegistryFile)) == 0 ? posix_fallocate(fd, 0, sizeof(RegistryFile))
                                                      : errno;
    if (rc != 0) {
        // posix_fallocate returns its error instead of setting errno, so it is copied into errno
        // for systemError.
        errno = rc;
        *error = systemError("cannot size", tmp);
    } else if (!(reg = mapRegistry(fd))) {
        *error = systemError("cannot map", tmp);
    } else {
        // runGuarded returns false when these writes were cut short, which is reported below
        // instead of linking a half-written file.
        const bool written = runGuarded([&] {
            pthread_mutexattr_t attr;
            pthread_mutexattr_init(&attr);
            pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
            pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
            pthread_mutex_init(&reg->mutex, &attr);
            pthread_mutexattr_destroy(&attr);
            reg->version = kRegistryVersion;
            reg->slotCount = kMaxSenders;
            reg->nextGeneration = 1;
            reg->nextOrder = 1;
            // The magic is stored last with release order; open loads it with acquire, so a
            // process that sees the magic also sees the fields above.
            __atomic_store_n(&reg->magic, kRegistryMagic, __ATOMIC_RELEASE);
        });
        // Only this mapping is dropped; open maps the file again through its final name.
        munmap(reg, sizeof(RegistryFile));
        // On EEXIST the other process's registry is kept and open goes on with it; this process's
        // file is then simply discarded.
        if (!written)
            *error = "cannot make " + tmp + ": cut short by another process";
        else if (link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST)
            ok = true;
        else
            *error = systemError("cannot create", path);
    }
    ::close(fd);
    // Runs on every path: after a successful link the registry lives on under path alone.
    unlink(tmp.c_str());
    return ok;
}

// The monotonic clock, the same clock the lock deadline is measured on.
uint64_t nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Kept per process id: a child made by fork must not report its parent's.
uint64_t ownStartTime()
{
    static std::atomic<pid_t> cachedPid{0};
    static std::atomic<uint64_t> cachedStart{0};
    pid_t pid = getpid();
    if (cachedPid.load() != pid) {
        uint64_t start = processStartTime(pid);
        if (start == 0)
            return 0; // not read this time; asked again next time
        cachedStart.store(start);
        cachedPid.store(pid);
    }
    return cachedStart.load();
}

// The name is copied by its length, so it needs no terminator here.
void fillInfo(const Slot &s, SenderInfo *info)
{
    info->name.assign(s.name, s.nameLength);
    info->generation = s.generation;
    info->order = s.order;
    info->width = s.width;
    info->height = s.height;
    info->format = s.format;
    info->alpha = static_cast<AlphaMode>(s.alpha);
    info->pid = s.pid;
}

} // namespace

// Slots come from a file that other processes can write, so every field a reader relies on is
// checked: name of 1 to kMaxNameBytes bytes with no NUL inside and a NUL right after it, sides of
// 1 to kMaxSide, BGRA format and a known alpha mode.
bool validSender(const Slot &s)
{
    return s.state == SlotUsed && s.pid > 0 && s.generation != 0 && s.nameLength > 0 &&
           s.nameLength <= kMaxNameBytes && s.name[s.nameLength] == 0 &&
           std::memchr(s.name, 0, s.nameLength) == nullptr && s.width > 0 && s.width <= kMaxSide &&
           s.height > 0 && s.height <= kMaxSide && s.format == kFormatBGRA &&
           s.alpha <= uint32_t(AlphaMode::Opaque);
}

// Allows 1 to 32 characters from lowercase letters, digits, '_' and '-', so a namespace can never
// add a slash or another path part to the file names.
bool validNamespace(const std::string &ns)
{
    if (ns.empty() || ns.size() > 32)
        return false;
    for (char c : ns) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// The user id keeps users apart: namespace "spout" for uid 1000 gives "frameshare-spout-1000".
std::string filePrefix(const std::string &ns)
{
    return "frameshare-" + ns + "-" + std::to_string(getuid());
}

std::unique_ptr<Registry> Registry::open(const std::string &folder, const std::string &ns,
                                         std::string *error)
{
    if (!validNamespace(ns)) {
        *error = "invalid namespace \"" + ns + "\"";
        return nullptr;
    }
    struct stat st;
    // stat follows a symbolic link for the folder itself; only the registry file is opened with
    // O_NOFOLLOW.
    if (stat(folder.c_str(), &st) != 0) {
        *error = systemError("cannot use folder", folder);
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = "cannot use folder " + folder + ": not a directory";
        return nullptr;
    }
    std::string prefix = filePrefix(ns);
    std::string path = folder + "/" + prefix;
    int fd = -1;
    // At most two tries: a missing file is created and then opened again. If it vanishes once more
    // in between, fd stays -1 and the check after the loop reports it.
    for (int attempt = 0; attempt < 2 && fd < 0; attempt++) {
        // Non-blocking: a FIFO under the name must not hold us.
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        // Only ENOENT leads to creating the file; a symbolic link under the name fails because of
        // O_NOFOLLOW and is reported as an error.
        if (fd < 0 && errno == ENOENT) {
            if (!createRegistry(path, error))
                return nullptr;
            continue;
        }
        if (fd < 0) {
            *error = systemError("cannot open", path);
            return nullptr;
        }
    }
    if (fd < 0) {
        *error = systemError("cannot open", path);
        return nullptr;
    }
    // Exactly one RegistryFile long, so the mapping covers the whole file and nothing beyond it.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0 || st.st_size != (off_t)sizeof(RegistryFile)) {
        *error = "cannot use " + path + ": not a registry file of this user with mode 0600";
        ::close(fd);
        return nullptr;
    }
    RegistryFile *reg = mapRegistry(fd);
    if (!reg) {
        *error = systemError("cannot map", path);
        ::close(fd);
        return nullptr;
    }
    // The Registry owns the mapping and fd from here on, so returning null after the layout check
    // still unmaps and closes them.
    std::unique_ptr<Registry> r(new Registry);
    r->file = reg;
    r->fd = fd;
    r->folderPath = folder;
    r->prefix = prefix;
    bool known = false;
    // The acquire load pairs with the release store in createRegistry. If the guarded read faults,
    // known stays false.
    runGuarded([&] {
        known = __atomic_load_n(&reg->magic, __ATOMIC_ACQUIRE) == kRegistryMagic &&
                reg->version == kRegistryVersion && reg->slotCount == (uint32_t)kMaxSenders;
    });
    if (!known) {
        *error = "cannot use " + path + ": unknown registry layout";
        return nullptr;
    }
    return r;
}

Registry::~Registry()
{
    if (file)
        munmap(file, sizeof(RegistryFile));
    if (fd >= 0)
        ::close(fd);
}

// Another process may truncate the shared file; a size other than one RegistryFile means its pages
// cannot be relied on.
bool Registry::fileIntact() const
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_size == (off_t)sizeof(RegistryFile);
}

Registry::Lock::Lock(Registry &registry, std::chrono::nanoseconds wait) : reg(registry)
{
    if (!reg.fileIntact())
        return;
    // A holder that keeps the lock (stopped, or an owner that never
    // existed) is not waited for again and again: after one wait ran out,
    // the lock is only tried for a while.
    const uint64_t now = nowNs();
    // Within the back-off window after a failed wait, the lock is only tried, not waited for.
    if (now < reg.patientAgainNs)
        wait = std::chrono::nanoseconds(0);
    // A negative wait counts as 0. Example: now 5,000,000,000 ns and a wait of 10 s give until
    // 15,000,000,000, a deadline of 15 s and 0 ns.
    const uint64_t until = now + uint64_t(std::max<int64_t>(0, wait.count()));
    timespec deadline{time_t(until / 1000000000ull), long(until % 1000000000ull)};
    pthread_mutex_t *mutex = &reg.file->mutex;
    // Stays EINVAL when the guarded call faults, so the lock then counts as not held.
    int rc = EINVAL;
    runGuarded([&] { rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline); });
    // With EOWNERDEAD this thread does hold the mutex, but it must be marked consistent before it
    // can be unlocked normally.
    if (rc == EOWNERDEAD) {
        // The holder died inside an operation: slots it was writing
        // may be half-filled. Each slot is made visible by its state
        // written last, so clearing slots that do not hold a valid
        // record is enough.
        std::vector<Slot> slots;
        // When the slots cannot be read, nothing is cleared, but the mutex is still marked
        // consistent and held.
        if (reg.readSlots(&slots)) {
            for (int i = 0; i < kMaxSenders; i++) {
                if (slots[i].state != SlotFree && !validSender(slots[i]))
                    reg.freeSlot(i);
            }
        }
        // Without this, the first unlock would leave the mutex unrecoverable for every process.
        runGuarded([&] { pthread_mutex_consistent(mutex); });
        wasRecovered = true;
        rc = 0;
    }
    // A failure starts the back-off window; any success ends it.
    isHeld = rc == 0;
    // ETIMEDOUT, or EDEADLK for an owner id that is our own thread's in
    // another process's namespace, or ENOTRECOVERABLE.
    if (!isHeld)
        reg.patientAgainNs =
            nowNs() + uint64_t(std::chrono::nanoseconds(kRegistryBusyBackOff).count());
    else
        reg.patientAgainNs = 0;
}

Registry::Lock::~Lock()
{
    if (isHeld)
        runGuarded([&] { pthread_mutex_unlock(&reg.file->mutex); });
}

// Callers work on this snapshot, not on the live slots. It returns false when the copy faulted.
bool Registry::readSlots(std::vector<Slot> *slots) const
{
    slots->resize(kMaxSenders);
    Slot *to = slots->data();
    const Slot *from = file->slots;
    return runGuarded([&] { std::memcpy(to, from, sizeof(Slot) * kMaxSenders); });
}

// Copies every byte except state, then stores state with release, so a process that reads the new
// state sees the whole record. The offset arithmetic relies on state being the first field of
// Slot.
bool Registry::writeSlot(int index, const Slot &slot)
{
    Slot *to = &file->slots[index];
    return runGuarded([&] {
        std::memcpy(reinterpret_cast<char *>(to) + sizeof(to->state),
                    reinterpret_cast<const char *>(&slot) + sizeof(slot.state),
                    sizeof(Slot) - sizeof(slot.state));
        __atomic_store_n(&to->state, slot.state, __ATOMIC_RELEASE);
    });
}

// Only state changes; the old record's bytes stay behind, and a free slot is ignored anyway.
bool Registry::freeSlot(int index)
{
    uint32_t *state = &file->slots[index].state;
    return runGuarded([&] { __atomic_store_n(state, uint32_t(SlotFree), __ATOMIC_RELEASE); });
}

// Called only with the lock held. Generation 0 is never handed out: from 0xFFFFFFFF, g is
// 0xFFFFFFFF and the counter wraps and is reset to 1; from 0, g becomes 1 and the counter 2.
bool Registry::takeGeneration(uint32_t *generation)
{
    RegistryFile *f = file;
    return runGuarded([&] {
        uint32_t g = f->nextGeneration++;
        if (g == 0)
            g = f->nextGeneration++;
        if (f->nextGeneration == 0)
            f->nextGeneration = 1;
        *generation = g;
    });
}

// For example "/dev/shm/frameshare-spout-1000-g7" for generation 7.
std::string Registry::framePath(uint32_t generation) const
{
    return folderPath + "/" + prefix + "-g" + std::to_string(generation);
}

// Used whether or not the file still exists; closeAndRemove handles a missing one.
void Registry::withdrawFrameFile(uint32_t generation)
{
    FrameWriter::closeAndRemove(framePath(generation));
}

// Frees each slot both in the file and in the caller's copy, so the caller's later search sees it
// free.
void Registry::sweepDeadSenders(std::vector<Slot> *slots)
{
    const pid_t self = getpid();
    for (int i = 0; i < kMaxSenders; i++) {
        Slot &s = (*slots)[i];
        if (s.state == SlotFree)
            continue;
        if (!validSender(s)) {
            // Not written by this library: nothing of it is trusted,
            // not even the generation of a file to remove.
            freeSlot(i);
            s.state = SlotFree;
            continue;
        }
        // A slot of this process id but another start time was left
        // by a dead process whose id this one got. A process that
        // cannot be told alive or dead keeps its slot.
        Liveness liveness = Liveness::Unknown;
        // For this process's own id the cached start time is compared instead of /proc; when it
        // cannot be read, liveness stays Unknown and the slot is kept.
        if (s.pid == self) {
            const uint64_t own = ownStartTime();
            if (own != 0)
                liveness = s.startTime == own ? Liveness::Alive : Liveness::Gone;
        } else {
            liveness = processLiveness(s.pid, s.startTime);
        }
        if (liveness == Liveness::Gone) {
            freeSlot(i);
            s.state = SlotFree;
            withdrawFrameFile(s.generation);
        }
    }
}

// An exact byte match over the stored length; only used slots count. Returns -1 when none matches.
int Registry::findSlot(const std::vector<Slot> &slots, const std::string &name) const
{
    for (int i = 0; i < kMaxSenders; i++) {
        const Slot &s = slots[i];
        if (s.state == SlotUsed && s.nameLength == name.size() &&
            std::memcmp(s.name, name.data(), name.size()) == 0)
            return i;
    }
    return -1;
}

// Two separate lock phases, so that making the frame file does not hold other processes out of the
// registry.
RegistryResult Registry::registerGeneration(const FindPlace &findPlace, const FillSlot &fillSlot,
                                            const Prepare &prepare, uint32_t *generation)
{
    std::vector<Slot> slots;
    int place = -1;
    uint32_t g = 0;
    {
        Lock lock(*this);
        if (!lock.held() || !readSlots(&slots))
            return RegistryResult::Busy;
        sweepDeadSenders(&slots);
        // Any result other than Ok is returned before a generation is taken.
        RegistryResult r = findPlace(slots, &place);
        if (r != RegistryResult::Ok)
            return r;
        if (!takeGeneration(&g))
            return RegistryResult::Busy;
    }
    // The frame file and its first frame are made outside the lock.
    if (prepare && !prepare(g))
        return RegistryResult::NotFound;
    // A prepare failure returned NotFound above, and its generation is never handed out again.
    // Other processes may have changed the slots while the lock was free, so the sweep and search
    // are repeated. r stays Busy when the lock or the read fails.
    RegistryResult r = RegistryResult::Busy;
    {
        Lock lock(*this);
        if (lock.held() && readSlots(&slots)) {
            sweepDeadSenders(&slots);
            r = findPlace(slots, &place);
        }
        if (r == RegistryResult::Ok) {
            // Starts from the current slot, so renew keeps every field it does not set, while add
            // overwrites it all.
            Slot s = slots[place];
            if (!fillSlot(&s, g) || !writeSlot(place, s))
                r = RegistryResult::Busy;
        }
    }
    // Any failure after prepare removes the new frame file, so no file is left without a slot.
    if (r != RegistryResult::Ok) {
        withdrawFrameFile(g);
        return r;
    }
    *generation = g;
    return RegistryResult::Ok;
}

RegistryResult Registry::add(const std::string &name, uint32_t width, uint32_t height,
                             AlphaMode alpha, int maxSenders, const Prepare &prepare,
                             uint32_t *generation)
{
    if (name.empty() || name.size() > kMaxNameBytes || name.find('\0') != std::string::npos)
        return RegistryResult::BadName;
    // A value of 0 or less makes findPlace report Full every time, since used is never below it.
    if (maxSenders > kMaxSenders)
        maxSenders = kMaxSenders;
    // The slot tells this process from a later one of the same id by it.
    if (ownStartTime() == 0)
        return RegistryResult::Busy;
    // A free slot, while the name is not taken and fewer than maxSenders
    // are listed.
    auto findPlace = [&](const std::vector<Slot> &slots, int *place) {
        // Checked first, so a taken name is reported as NameTaken even when the registry is full.
        if (findSlot(slots, name) >= 0)
            return RegistryResult::NameTaken;
        int used = 0;
        *place = -1;
        // Counts used slots and keeps the first one not in use. Example: with maxSenders 2 and
        // slots 0 and 1 used, the result is Full even though slot 2 is free.
        for (int i = 0; i < kMaxSenders; i++) {
            if (slots[i].state == SlotUsed)
                used++;
            else if (*place < 0)
                *place = i;
        }
        if (*place < 0 || used >= maxSenders)
            return RegistryResult::Full;
        return RegistryResult::Ok;
    };
    auto fillSlot = [&](Slot *s, uint32_t g) {
        uint64_t order = 0;
        // The order is taken in the second lock phase, so listing order follows completed
        // registrations.
        if (!runGuarded([&] { order = file->nextOrder++; }))
            return false;
        // Zeroing leaves the byte after the name at 0, which validSender requires.
        std::memset(s, 0, sizeof(*s));
        s->pid = getpid();
        s->startTime = ownStartTime();
        s->generation = g;
        s->order = order;
        s->width = width;
        s->height = height;
        s->format = kFormatBGRA;
        s->alpha = static_cast<uint32_t>(alpha);
        std::memcpy(s->name, name.data(), name.size());
        s->nameLength = uint32_t(name.size());
        s->state = SlotUsed;
        return true;
    };
    return registerGeneration(findPlace, fillSlot, prepare, generation);
}

RegistryResult Registry::renew(uint32_t oldGeneration, uint32_t width, uint32_t height,
                               const Prepare &prepare, uint32_t *generation)
{
    const pid_t self = getpid();
    // Only a slot of this process id holding the old generation qualifies; otherwise the result is
    // NotFound.
    auto findPlace = [&](const std::vector<Slot> &slots, int *place) {
        for (int i = 0; i < kMaxSenders; i++) {
            const Slot &s = slots[i];
            if (s.state == SlotUsed && s.generation == oldGeneration && s.pid == self) {
                *place = i;
                return RegistryResult::Ok;
            }
        }
        return RegistryResult::NotFound;
    };
    // Changed in place: the name never leaves the listing.
    auto fillSlot = [&](Slot *s, uint32_t g) {
        s->width = width;
        s->height = height;
        s->generation = g;
        return true;
    };
    RegistryResult r = registerGeneration(findPlace, fillSlot, prepare, generation);
    // The old frame file is removed only after the slot names the new generation.
    if (r == RegistryResult::Ok)
        withdrawFrameFile(oldGeneration);
    return r;
}

// Returns true whenever the lock was held and the slots were read, even when no slot matched. The
// frame file is withdrawn in every case.
bool Registry::remove(uint32_t generation)
{
    bool removed = false;
    {
        Lock lock(*this);
        std::vector<Slot> slots;
        if (lock.held() && readSlots(&slots)) {
            sweepDeadSenders(&slots);
            for (int i = 0; i < kMaxSenders; i++) {
                const Slot &s = slots[i];
                if (s.state == SlotUsed && s.generation == generation && s.pid == getpid()) {
                    freeSlot(i);
                    break;
                }
            }
            removed = true;
        }
    }
    withdrawFrameFile(generation);
    return removed;
}

RegistryResult Registry::list(std::vector<SenderInfo> *senders)
{
    senders->clear();
    {
        Lock lock(*this);
        std::vector<Slot> slots;
        if (!lock.held() || !readSlots(&slots))
            return RegistryResult::Busy;
        sweepDeadSenders(&slots);
        for (const Slot &s : slots) {
            if (s.state != SlotUsed)
                continue;
            senders->emplace_back();
            fillInfo(s, &senders->back());
        }
    }
    // Sorted after the lock is released; the order field makes the oldest registration come first.
    std::sort(senders->begin(), senders->end(),
              [](const SenderInfo &a, const SenderInfo &b) { return a.order < b.order; });
    return RegistryResult::Ok;
}

RegistryResult Registry::find(const std::string &name, SenderInfo *info)
{
    // The lock is held until return, so the info reflects one consistent snapshot.
    Lock lock(*this);
    std::vector<Slot> slots;
    if (!lock.held() || !readSlots(&slots))
        return RegistryResult::Busy;
    sweepDeadSenders(&slots);
    int i = findSlot(slots, name);
    if (i < 0)
        return RegistryResult::NotFound;
    fillInfo(slots[i], info);
    return RegistryResult::Ok;
}

} // namespace frameshare
