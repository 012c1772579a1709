#pragma once

// A component's properties: each one is declared with its type, default,
// range or enumeration, and SetProperty checks values against that:
//   - a name that was never declared:            AMF_NOT_FOUND
//   - a read-only property:                      AMF_ACCESS_DENIED
//   - a value of another type:                   AMF_INVALID_ARG
//     (int64 for bool, bool for int64 and int64 for double are converted)
//   - outside [min, max] or not in the enumeration: AMF_OUT_OF_RANGE
// A declared property that was never set reads as its default; one without
// a default (an interface before the component made it) is AMF_NOT_FOUND.
//
// DescribedStorageImpl<I> implements the AMFPropertyStorageEx part of I
// (a component) on a DescribedProperties member, `properties`.

#include "propertystore.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace vcert {

class DescribedProperties {
public:
    // Declarations, made while the component is constructed. Names and
    // descriptions are copied; an enumeration's entries must be a static
    // table ending with {0, nullptr}.
    void declare(const amf::AMFPropertyInfo &info);
    void declareBool(const wchar_t *name, bool defaultValue, const wchar_t *description);
    void declareInt64(const wchar_t *name, amf::amf_int64 defaultValue, amf::amf_int64 minValue,
                      amf::amf_int64 maxValue, const wchar_t *description);
    void declareEnum(const wchar_t *name, amf::amf_int64 defaultValue,
                     const amf::AMFEnumDescriptionEntry *entries, const wchar_t *description);
    void declareDouble(const wchar_t *name, double defaultValue, double minValue, double maxValue,
                       const wchar_t *description);
    void declareSize(const wchar_t *name, amf::AMFSize defaultValue, amf::AMFSize minValue,
                     amf::AMFSize maxValue, const wchar_t *description);
    void declareRate(const wchar_t *name, amf::AMFRate defaultValue, amf::AMFRate minValue,
                     amf::AMFRate maxValue, const wchar_t *description);
    void declareRatio(const wchar_t *name, amf::AMFRatio defaultValue, const wchar_t *description);
    // Read-only for callers; the component fills it with setInternal.
    void declareReadOnly(const wchar_t *name, amf::AMF_VARIANT_TYPE type,
                         const wchar_t *description);

    // The caller's SetProperty: validated, see above.
    amf::AMF_RESULT set(const wchar_t *name, const amf::AMFVariant &value);
    // The component's own writes: no access check, no validation.
    amf::AMF_RESULT setInternal(const wchar_t *name, const amf::AMFVariant &value);
    amf::AMF_RESULT get(const wchar_t *name, amf::AMFVariant *value) const;
    // The value or the default, for the component's own reads (empty when
    // the name is not declared).
    amf::AMFVariant value(const wchar_t *name) const;
    bool has(const wchar_t *name) const;
    amf::amf_uint32 count() const;
    amf::AMF_RESULT at(amf::amf_uint32 index, std::wstring *name, amf::AMFVariant *value) const;
    // Writable properties go back to their defaults.
    void clear();
    amf::AMF_RESULT copyTo(amf::AMFPropertyStorage *dest) const;

    amf::amf_uint32 infoCount() const;
    amf::AMF_RESULT info(amf::amf_uint32 index, const amf::AMFPropertyInfo **info) const;
    amf::AMF_RESULT info(const wchar_t *name, const amf::AMFPropertyInfo **info) const;
    amf::AMF_RESULT validate(const wchar_t *name, const amf::AMFVariant &in,
                             amf::AMFVariant *out) const;

private:
    struct Entry {
        std::wstring name;
        std::wstring description;
        amf::AMFPropertyInfo info;
        amf::AMFVariant value; // empty: never set
    };

    const Entry *find(const wchar_t *name) const;
    const amf::AMFVariant &current(const Entry &entry) const;
    amf::AMF_RESULT store(const wchar_t *name, const amf::AMFVariant &value, bool fromCaller);
    static amf::AMF_RESULT check(const amf::AMFPropertyInfo &info, const amf::AMFVariant &in,
                                 amf::AMFVariant *out);

    mutable std::mutex mutex;
    std::deque<Entry> entries; // declaration order; addresses stay put
    std::map<std::wstring, size_t> index;
};

template <class Interface>
class DescribedStorageImpl : public PropertyStorageImpl<Interface, DescribedProperties> {
public:
    amf::amf_uint32 GetPropertiesInfoCount() const override
    {
        return this->properties.infoCount();
    }
    amf::AMF_RESULT GetPropertyInfo(amf::amf_uint32 index,
                                    const amf::AMFPropertyInfo **info) const override
    {
        return this->properties.info(index, info);
    }
    amf::AMF_RESULT GetPropertyInfo(const wchar_t *name,
                                    const amf::AMFPropertyInfo **info) const override
    {
        return this->properties.info(name, info);
    }
    amf::AMF_RESULT ValidateProperty(const wchar_t *name, const amf::AMFVariant &in,
                                     amf::AMFVariant *out) const override
    {
        return this->properties.validate(name, in, out);
    }
};

} // namespace vcert
