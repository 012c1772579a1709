#pragma once

// Free property storage: any name, any value. Thread-safe.
//
// PropertyStore holds the values; PropertyStorageImpl<I> implements the
// AMFPropertyStorage part of an interface I on a PropertyStore (surfaces,
// buffers, the context).

#include "refcounted.h"

#include <map>
#include <mutex>
#include <string>

namespace vcert {

class PropertyStore {
public:
    PropertyStore() = default;
    PropertyStore(const PropertyStore &other);
    PropertyStore &operator=(const PropertyStore &) = delete;

    amf::AMF_RESULT set(const wchar_t *name, const amf::AMFVariant &value);
    amf::AMF_RESULT get(const wchar_t *name, amf::AMFVariant *value) const;
    bool has(const wchar_t *name) const;
    amf::amf_uint32 count() const;
    amf::AMF_RESULT at(amf::amf_uint32 index, std::wstring *name, amf::AMFVariant *value) const;
    void clear();
    amf::AMF_RESULT copyTo(amf::AMFPropertyStorage *dest) const;

private:
    mutable std::mutex mutex;
    std::map<std::wstring, amf::AMFVariant> values;
};

// Implements the AMFPropertyStorage part of Interface on a Store
// (PropertyStore, or DescribedProperties for components).
template <class Interface, class Store = PropertyStore>
class PropertyStorageImpl : public RefCounted<Interface> {
public:
    amf::AMF_RESULT SetProperty(const wchar_t *name, const amf::AMFVariant &value) override
    {
        amf::AMF_RESULT result = properties.set(name, value);
        if (result == amf::AMF_OK)
            propertyChanged(name);
        return result;
    }
    using Interface::GetProperty;
    amf::AMF_RESULT GetProperty(const wchar_t *name, amf::AMFVariant *value) const override
    {
        return properties.get(name, value);
    }
    bool HasProperty(const wchar_t *name) const override { return properties.has(name); }
    amf::amf_uint32 GetPropertyCount() const override { return properties.count(); }
    amf::AMF_RESULT GetPropertyAt(amf::amf_uint32 index, std::wstring *name,
                                  amf::AMFVariant *value) const override
    {
        return properties.at(index, name, value);
    }
    amf::AMF_RESULT Clear() override
    {
        properties.clear();
        return amf::AMF_OK;
    }
    amf::AMF_RESULT CopyTo(amf::AMFPropertyStorage *dest) const override
    {
        return properties.copyTo(dest);
    }

protected:
    // Called after a caller's SetProperty was taken (outside any lock), for
    // objects that apply some values while running.
    virtual void propertyChanged(const wchar_t *name) { (void)name; }

    Store properties;
};

} // namespace vcert
