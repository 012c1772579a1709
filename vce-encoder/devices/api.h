#pragma once

// Graphics APIs and their adapters: the devices an encoder's runtime
// context is bound to. One API is offered on Linux, "Linux DRM" (render
// nodes of the kernel's DRM drivers); the other types stay known because
// stored settings name them.
//
// The API list is filled by InitializeAPIs() at module load and emptied by
// FinalizeAPIs() at unload; lookups that find nothing fall back to the
// first entry, so a stored setting from another machine still resolves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plugin {
namespace API {

enum class Type : uint8_t {
    Direct3D9 = 1,
    Direct3D11 = 2,
    DRM = 3,
};

// An adapter: its id as two 32-bit halves (stored in settings as one 64-bit
// number, low + high * 2^32) and its display name.
struct Adapter {
    int32_t idLow = 0;
    int32_t idHigh = 0;
    std::string Name;

    Adapter() = default;
    Adapter(int32_t idLow, int32_t idHigh, const std::string &name);

    // Field by field: idLow, idHigh, Name.
    friend bool operator==(const Adapter &left, const Adapter &right);
    friend bool operator!=(const Adapter &left, const Adapter &right);
    friend bool operator<(const Adapter &left, const Adapter &right);
};

// A device opened on one adapter; lives as long as its users hold it.
class Instance {
public:
    virtual ~Instance();
    virtual Adapter GetAdapter() = 0;
    // The native device: for DRM the DRMInstance itself, which owns the
    // open render node (DRMInstance::GetFileDescriptor()).
    virtual void *GetContext() = 0;
};

class IAPI {
public:
    virtual ~IAPI();
    virtual std::string GetName() = 0;
    virtual Type GetType() = 0;
    virtual std::vector<Adapter> EnumerateAdapters() = 0;
    // The adapter with that id; the first adapter when none has it (an
    // empty Adapter when the API has none).
    Adapter GetAdapterById(int32_t idLow, int32_t idHigh);
    // The adapter with that name; the first adapter when none has it.
    Adapter GetAdapterByName(const std::string &name);
    // Raises std::invalid_argument("adapter") for an adapter the API does
    // not have, std::runtime_error when the device cannot be opened.
    virtual std::shared_ptr<Instance> CreateInstance(Adapter adapter) = 0;
};

// Module load: constructs every API this system offers; one that fails is
// left out with a warning. Calling it again rebuilds the list.
void InitializeAPIs();
// Module unload: empties the list.
void FinalizeAPIs();

size_t CountAPIs();
// Both raise std::out_of_range("Invalid API Index") outside the list.
std::string GetAPIName(size_t index);
std::shared_ptr<IAPI> GetAPI(size_t index);
// The matching API, else the first one (null when the list is empty).
std::shared_ptr<IAPI> GetAPI(const std::string &name);
std::shared_ptr<IAPI> GetAPI(Type type);
std::vector<std::shared_ptr<IAPI>> EnumerateAPIs();

} // namespace API
} // namespace Plugin
