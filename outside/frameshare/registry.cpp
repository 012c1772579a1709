#include "registry.h"

#include "framefile.h"
#include "processidentity.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

namespace frameshare {

namespace {

constexpr uint32_t kRegistryMagic = 0x46535247; // "GRSF"
constexpr uint32_t kRegistryVersion = 1;

enum SlotState : uint32_t { SlotFree = 0, SlotUsed = 1 };

struct Slot {
	uint32_t state;
	int32_t pid;
	uint64_t startTime;
	uint32_t generation;
	uint32_t width;
	uint64_t order;
	uint32_t height;
	uint32_t format;
	uint32_t alpha;
	uint32_t nameLength;
	char name[kMaxNameBytes + 1];
};

std::string systemError(const std::string &what, const std::string &path)
{
	return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

struct RegistryFile {
	uint32_t magic;
	uint32_t version;
	uint32_t slotCount;
	uint32_t nextGeneration;
	uint64_t nextOrder;
	pthread_mutex_t mutex;
	Slot slots[kMaxSenders];
};

bool validNamespace(const std::string &ns)
{
	if (ns.empty() || ns.size() > 32)
		return false;
	for (char c : ns) {
		bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
			  c == '_' || c == '-';
		if (!ok)
			return false;
	}
	return true;
}

std::string filePrefix(const std::string &ns)
{
	return "frameshare-" + ns + "-" + std::to_string(getuid());
}

static RegistryFile *mapRegistry(int fd)
{
	void *p = mmap(nullptr, sizeof(RegistryFile), PROT_READ | PROT_WRITE,
		       MAP_SHARED, fd, 0);
	return p == MAP_FAILED ? nullptr : static_cast<RegistryFile *>(p);
}

// Makes a ready registry under a temporary name and links it to path, so
// that no process ever sees a half-made one. EEXIST from link means another
// process won the race; its file is then used.
static bool createRegistry(const std::string &path, std::string *error)
{
	std::random_device rd;
	std::string tmp = path + ".new." + std::to_string(getpid()) + "." +
			  std::to_string(rd());
	int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
			0600);
	if (fd < 0) {
		*error = systemError("cannot create", tmp);
		return false;
	}
	bool ok = false;
	RegistryFile *reg = nullptr;
	if (ftruncate(fd, sizeof(RegistryFile)) != 0) {
		*error = systemError("cannot size", tmp);
	} else if (!(reg = mapRegistry(fd))) {
		*error = systemError("cannot map", tmp);
	} else {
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
		__atomic_store_n(&reg->magic, kRegistryMagic, __ATOMIC_RELEASE);
		munmap(reg, sizeof(RegistryFile));
		if (link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST)
			ok = true;
		else
			*error = systemError("cannot create", path);
	}
	::close(fd);
	unlink(tmp.c_str());
	return ok;
}

std::unique_ptr<Registry> Registry::open(const std::string &folder,
					 const std::string &ns,
					 std::string *error)
{
	if (!validNamespace(ns)) {
		*error = "invalid namespace \"" + ns + "\"";
		return nullptr;
	}
	struct stat st;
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
	for (int attempt = 0; attempt < 2 && fd < 0; attempt++) {
		fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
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
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
	    st.st_uid != getuid() || (st.st_mode & 077) != 0 ||
	    st.st_size != (off_t)sizeof(RegistryFile)) {
		*error = "cannot use " + path +
			 ": not a registry file of this user with mode 0600";
		::close(fd);
		return nullptr;
	}
	RegistryFile *reg = mapRegistry(fd);
	int mapError = errno;
	::close(fd);
	if (!reg) {
		errno = mapError;
		*error = systemError("cannot map", path);
		return nullptr;
	}
	if (__atomic_load_n(&reg->magic, __ATOMIC_ACQUIRE) != kRegistryMagic ||
	    reg->version != kRegistryVersion ||
	    reg->slotCount != (uint32_t)kMaxSenders) {
		munmap(reg, sizeof(RegistryFile));
		*error = "cannot use " + path + ": unknown registry layout";
		return nullptr;
	}
	std::unique_ptr<Registry> r(new Registry);
	r->file = reg;
	r->folderPath = folder;
	r->prefix = prefix;
	return r;
}

Registry::~Registry()
{
	if (file)
		munmap(file, sizeof(RegistryFile));
}

Registry::Lock::Lock(Registry &registry) : reg(registry)
{
	int rc = pthread_mutex_lock(&reg.file->mutex);
	if (rc == EOWNERDEAD) {
		// The holder died inside an operation: slots it was writing
		// may be half-filled. Each slot is made visible by its state
		// written last, so clearing slots that do not hold a valid
		// record is enough.
		for (Slot &s : reg.file->slots) {
			if (s.state != SlotUsed)
				s.state = SlotFree;
			else if (s.nameLength == 0 ||
				 s.nameLength > kMaxNameBytes ||
				 s.name[s.nameLength] != 0)
				s.state = SlotFree;
		}
		pthread_mutex_consistent(&reg.file->mutex);
		wasRecovered = true;
	}
}

Registry::Lock::~Lock()
{
	pthread_mutex_unlock(&reg.file->mutex);
}

std::string Registry::framePath(uint32_t generation) const
{
	return folderPath + "/" + prefix + "-g" + std::to_string(generation);
}

void Registry::withdrawFrameFile(uint32_t generation)
{
	FrameWriter::closeAndRemove(framePath(generation));
}

// Kept per process id: a child made by fork must not report its parent's.
static uint64_t ownStartTime()
{
	static std::atomic<pid_t> cachedPid{0};
	static std::atomic<uint64_t> cachedStart{0};
	pid_t pid = getpid();
	if (cachedPid.load() != pid) {
		cachedStart.store(processStartTime(pid));
		cachedPid.store(pid);
	}
	return cachedStart.load();
}

void Registry::sweepDeadSenders()
{
	for (Slot &s : file->slots) {
		if (s.state != SlotUsed)
			continue;
		// A slot of this process id but another start time was left
		// by a dead process whose id this one got.
		bool alive = s.pid == getpid()
				     ? s.startTime == ownStartTime()
				     : processIsSame(s.pid, s.startTime);
		if (!alive) {
			s.state = SlotFree;
			withdrawFrameFile(s.generation);
		}
	}
}

int Registry::findSlot(const std::string &name) const
{
	for (int i = 0; i < kMaxSenders; i++) {
		const Slot &s = file->slots[i];
		if (s.state == SlotUsed && s.nameLength == name.size() &&
		    std::memcmp(s.name, name.data(), name.size()) == 0)
			return i;
	}
	return -1;
}

static void fillInfo(const Slot &s, SenderInfo *info)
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

static uint32_t takeGeneration(RegistryFile *file)
{
	uint32_t g = file->nextGeneration++;
	if (file->nextGeneration == 0)
		file->nextGeneration = 1;
	return g;
}

RegistryResult Registry::add(const std::string &name, uint32_t width,
			     uint32_t height, AlphaMode alpha, int maxSenders,
			     const Prepare &prepare, uint32_t *generation)
{
	if (name.empty() || name.size() > kMaxNameBytes ||
	    name.find('\0') != std::string::npos)
		return RegistryResult::BadName;
	Lock lock(*this);
	sweepDeadSenders();
	if (findSlot(name) >= 0)
		return RegistryResult::NameTaken;
	int used = 0;
	int freeSlot = -1;
	for (int i = 0; i < kMaxSenders; i++) {
		if (file->slots[i].state == SlotUsed)
			used++;
		else if (freeSlot < 0)
			freeSlot = i;
	}
	if (maxSenders > kMaxSenders)
		maxSenders = kMaxSenders;
	if (freeSlot < 0 || used >= maxSenders)
		return RegistryResult::Full;

	uint32_t g = takeGeneration(file);
	if (prepare && !prepare(g))
		return RegistryResult::NotFound;
	Slot &s = file->slots[freeSlot];
	s.pid = getpid();
	s.startTime = ownStartTime();
	s.generation = g;
	s.order = file->nextOrder++;
	s.width = width;
	s.height = height;
	s.format = kFormatBGRA;
	s.alpha = static_cast<uint32_t>(alpha);
	std::memset(s.name, 0, sizeof(s.name));
	std::memcpy(s.name, name.data(), name.size());
	s.nameLength = name.size();
	s.state = SlotUsed;
	*generation = g;
	return RegistryResult::Ok;
}

RegistryResult Registry::renew(uint32_t oldGeneration, uint32_t width,
			       uint32_t height, const Prepare &prepare,
			       uint32_t *generation)
{
	Lock lock(*this);
	sweepDeadSenders();
	for (Slot &s : file->slots) {
		if (s.state != SlotUsed || s.generation != oldGeneration ||
		    s.pid != getpid())
			continue;
		uint32_t g = takeGeneration(file);
		if (prepare && !prepare(g))
			return RegistryResult::NotFound;
		s.width = width;
		s.height = height;
		s.generation = g;
		withdrawFrameFile(oldGeneration);
		*generation = g;
		return RegistryResult::Ok;
	}
	return RegistryResult::NotFound;
}

void Registry::remove(uint32_t generation)
{
	Lock lock(*this);
	sweepDeadSenders();
	for (Slot &s : file->slots) {
		if (s.state == SlotUsed && s.generation == generation &&
		    s.pid == getpid()) {
			s.state = SlotFree;
			break;
		}
	}
	withdrawFrameFile(generation);
}

std::vector<SenderInfo> Registry::list()
{
	std::vector<SenderInfo> senders;
	{
		Lock lock(*this);
		sweepDeadSenders();
		for (const Slot &s : file->slots) {
			if (s.state != SlotUsed)
				continue;
			senders.emplace_back();
			fillInfo(s, &senders.back());
		}
	}
	std::sort(senders.begin(), senders.end(),
		  [](const SenderInfo &a, const SenderInfo &b) {
			  return a.order < b.order;
		  });
	return senders;
}

bool Registry::find(const std::string &name, SenderInfo *info)
{
	Lock lock(*this);
	sweepDeadSenders();
	int i = findSlot(name);
	if (i < 0)
		return false;
	fillInfo(file->slots[i], info);
	return true;
}

} // namespace frameshare
