#pragma once

// The registry of one namespace: a shared file of sender slots guarded by a
// process-shared robust mutex. Every operation first clears the slots of
// senders whose process has died (or whose process id now belongs to
// another process), removing their frame files.

#include "frameshare.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frameshare {

struct RegistryFile;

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

enum class RegistryResult { Ok, NameTaken, Full, BadName, NotFound };

class Registry {
public:
	// Opens the registry file of ns in folder, creating it when missing.
	// Null with *error set when the folder or the file is unusable.
	static std::unique_ptr<Registry> open(const std::string &folder,
					      const std::string &ns,
					      std::string *error);
	~Registry();

	// Prepares the frame file of a new generation; runs under the lock
	// before the slot becomes visible. False aborts the registration.
	using Prepare = std::function<bool(uint32_t generation)>;

	// Registers a sender. Names are compared byte for byte.
	RegistryResult add(const std::string &name, uint32_t width,
			   uint32_t height, AlphaMode alpha, int maxSenders,
			   const Prepare &prepare, uint32_t *generation);
	// Gives this process's sender of oldGeneration a new generation at a
	// new size; it keeps its place in the listing.
	RegistryResult renew(uint32_t oldGeneration, uint32_t width,
			     uint32_t height, const Prepare &prepare,
			     uint32_t *generation);
	// Withdraws this process's sender of that generation.
	void remove(uint32_t generation);

	// Live senders, oldest first.
	std::vector<SenderInfo> list();
	bool find(const std::string &name, SenderInfo *info);

	// Path of the frame file of a generation.
	std::string framePath(uint32_t generation) const;

	// Holds the registry's lock (recovering it from a holder that died).
	class Lock {
	public:
		explicit Lock(Registry &registry);
		~Lock();
		bool recovered() const { return wasRecovered; }

	private:
		Registry &reg;
		bool wasRecovered = false;
	};

private:
	Registry() = default;
	void sweepDeadSenders();
	void withdrawFrameFile(uint32_t generation);
	int findSlot(const std::string &name) const;

	RegistryFile *file = nullptr;
	std::string folderPath;
	std::string prefix;
};

// Name of the files of ns for this user: "frameshare-<ns>-<uid>".
std::string filePrefix(const std::string &ns);
// Valid namespaces: 1 to 32 of a-z, 0-9, '_' and '-'.
bool validNamespace(const std::string &ns);

} // namespace frameshare
