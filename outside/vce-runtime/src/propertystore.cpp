/*
 * Keeps named variants in a std::map guarded by one mutex, and each call holds the lock only for
 * its own duration. Index order is the map's sorted name order.
 */
#include "propertystore.h"

#include <iterator>
#include <vector>

namespace vcert {

// Locks only the source; the new object gets its own fresh mutex.
PropertyStore::PropertyStore(const PropertyStore &other)
{
    std::lock_guard<std::mutex> lock(other.mutex);
    values = other.values;
}

amf::AMF_RESULT PropertyStore::set(const wchar_t *name, const amf::AMFVariant &value)
{
    if (!name)
        return amf::AMF_INVALID_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    // Setting a name that is already present replaces its value.
    values[name] = value;
    return amf::AMF_OK;
}

amf::AMF_RESULT PropertyStore::get(const wchar_t *name, amf::AMFVariant *value) const
{
    if (!name || !value)
        return amf::AMF_INVALID_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = values.find(name);
    if (it == values.end())
        return amf::AMF_NOT_FOUND;
    *value = it->second;
    return amf::AMF_OK;
}

bool PropertyStore::has(const wchar_t *name) const
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    return values.count(name) != 0;
}

amf::amf_uint32 PropertyStore::count() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return amf::amf_uint32(values.size());
}

// Each call locks separately, so a set or clear made between two calls can shift indices.
// std::next walks the map one step at a time, from the start.
amf::AMF_RESULT PropertyStore::at(amf::amf_uint32 index, std::wstring *name,
                                  amf::AMFVariant *value) const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (index >= values.size())
        return amf::AMF_OUT_OF_RANGE;
    auto it = std::next(values.begin(), index);
    if (name)
        *name = it->first;
    if (value)
        *value = it->second;
    return amf::AMF_OK;
}

void PropertyStore::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    values.clear();
}

amf::AMF_RESULT PropertyStore::copyTo(amf::AMFPropertyStorage *dest) const
{
    if (!dest)
        return amf::AMF_INVALID_POINTER;
    // Copy first: dest may be this storage's own owner or lock on its own.
    std::vector<std::pair<std::wstring, amf::AMFVariant>> copy;
    {
        std::lock_guard<std::mutex> lock(mutex);
        copy.assign(values.begin(), values.end());
    }
    amf::AMF_RESULT result = amf::AMF_OK;
    // Keeps copying after a failure and returns the last error it met.
    for (const auto &[name, value] : copy) {
        amf::AMF_RESULT res = dest->SetProperty(name.c_str(), value);
        if (res != amf::AMF_OK)
            result = res;
    }
    return result;
}

} // namespace vcert
