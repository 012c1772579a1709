/*
 * Keeps the process-wide list of graphics APIs and the adapter lookups that every API shares.
 * InitializeAPIs builds the list outside the lock and swaps it in, and FinalizeAPIs swaps it out.
 * Every reader either copies the list or indexes it under apiMutex, so callers hold shared_ptrs
 * that outlive the list. Name, type and adapter lookups fall back to the first entry when nothing
 * matches.
 */
#include "devices/api.h"

#include "base/pluginlog.h"
#include "devices/drm.h"

#include <mutex>
#include <stdexcept>
#include <tuple>

namespace Plugin {
namespace API {

Adapter::Adapter(int32_t idLow, int32_t idHigh, const std::string &name)
    : idLow(idLow), idHigh(idHigh), Name(name)
{
}

// Equality and ordering compare idLow, then idHigh, then Name, so two adapters with one id but
// different names are distinct keys.
bool operator==(const Adapter &left, const Adapter &right)
{
    return std::tie(left.idLow, left.idHigh, left.Name) ==
           std::tie(right.idLow, right.idHigh, right.Name);
}

bool operator!=(const Adapter &left, const Adapter &right)
{
    return !(left == right);
}

bool operator<(const Adapter &left, const Adapter &right)
{
    return std::tie(left.idLow, left.idHigh, left.Name) <
           std::tie(right.idLow, right.idHigh, right.Name);
}

Instance::~Instance() = default;

IAPI::~IAPI() = default;

// Enumerates afresh on each call. An API with no adapters gives a default Adapter, with both ids 0
// and an empty name.
Adapter IAPI::GetAdapterById(int32_t idLow, int32_t idHigh)
{
    const std::vector<Adapter> adapters = EnumerateAdapters();
    for (const Adapter &adapter : adapters) {
        if (adapter.idLow == idLow && adapter.idHigh == idHigh)
            return adapter;
    }
    return adapters.empty() ? Adapter() : adapters.front();
}

Adapter IAPI::GetAdapterByName(const std::string &name)
{
    const std::vector<Adapter> adapters = EnumerateAdapters();
    for (const Adapter &adapter : adapters) {
        if (adapter.Name == name)
            return adapter;
    }
    return adapters.empty() ? Adapter() : adapters.front();
}

namespace {

// Written at module load and unload; lookups may come from any thread
// (encoders, the settings dialog), so every access takes the mutex.
std::mutex apiMutex;
std::vector<std::shared_ptr<IAPI>> apis;

// Returns a copy taken under the lock, so name and type lookups call into each API without holding
// apiMutex.
std::vector<std::shared_ptr<IAPI>> snapshot()
{
    std::lock_guard<std::mutex> lock(apiMutex);
    return apis;
}

} // namespace

// The list is made outside the lock. A DRM whose constructor throws is left out, which can leave
// the list empty, and the old list is replaced in one step.
void InitializeAPIs()
{
    std::vector<std::shared_ptr<IAPI>> made;
    try {
        made.push_back(std::make_shared<DRM>());
    } catch (const std::exception &error) {
        PLOG_WARNING("Linux DRM is not supported due to error: %s", error.what());
    } catch (...) {
        PLOG_WARNING("Linux DRM not supported.");
    }
    std::lock_guard<std::mutex> lock(apiMutex);
    apis = std::move(made);
}

void FinalizeAPIs()
{
    std::vector<std::shared_ptr<IAPI>> old;
    {
        std::lock_guard<std::mutex> lock(apiMutex);
        old.swap(apis);
    }
    // The APIs go (or stay with their other holders) outside the lock.
}

size_t CountAPIs()
{
    std::lock_guard<std::mutex> lock(apiMutex);
    return apis.size();
}

// The bound is checked under the same lock as the read, so a concurrent FinalizeAPIs cannot shrink
// the list between the two.
std::shared_ptr<IAPI> GetAPI(size_t index)
{
    std::lock_guard<std::mutex> lock(apiMutex);
    if (index >= apis.size())
        throw std::out_of_range("Invalid API Index");
    return apis[index];
}

std::string GetAPIName(size_t index)
{
    return GetAPI(index)->GetName();
}

// Example: on a machine offering only Linux DRM, GetAPI("Direct3D 11") returns the DRM API.
std::shared_ptr<IAPI> GetAPI(const std::string &name)
{
    const auto list = snapshot();
    for (const auto &api : list) {
        if (api->GetName() == name)
            return api;
    }
    return list.empty() ? nullptr : list.front();
}

std::shared_ptr<IAPI> GetAPI(Type type)
{
    const auto list = snapshot();
    for (const auto &api : list) {
        if (api->GetType() == type)
            return api;
    }
    return list.empty() ? nullptr : list.front();
}

std::vector<std::shared_ptr<IAPI>> EnumerateAPIs()
{
    return snapshot();
}

} // namespace API
} // namespace Plugin
