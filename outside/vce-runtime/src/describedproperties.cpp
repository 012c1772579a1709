/*
 * Keeps a component's declared properties in a deque of entries and a name-to-position map, both
 * guarded by one mutex. Each declaration copies the name and description into its entry and points
 * the entry's info at those copies. A caller's write goes through store, which checks access and
 * then type, range and enumeration in check; the component's own writes skip both checks. Every
 * read falls back from the stored value to the declared default, so a property with neither reads
 * as not found. The info and validate methods answer the AMFPropertyStorageEx queries forwarded by
 * DescribedStorageImpl.
 */
#include "describedproperties.h"

#include <iterator>
#include <stdexcept>
#include <vector>

namespace vcert {

using namespace amf;

namespace {

// Fills only name, description, type and default; declare later swaps the two string pointers for
// pointers to its own copies, so the caller's strings need not outlive the call.
AMFPropertyInfo makeInfo(const wchar_t *name, const wchar_t *description, AMF_VARIANT_TYPE type,
                         const AMFVariant &defaultValue)
{
    AMFPropertyInfo info;
    info.name = name;
    info.description = description;
    info.type = type;
    info.defaultValue = defaultValue;
    return info;
}

// Used by the int64, double, size and rate declarations; check tests a bound only when that bound
// is not empty, so the other declarations stay unbounded.
AMFPropertyInfo makeRanged(const wchar_t *name, const wchar_t *description,
                           AMF_VARIANT_TYPE type, const AMFVariant &defaultValue,
                           const AMFVariant &minValue, const AMFVariant &maxValue)
{
    AMFPropertyInfo info = makeInfo(name, description, type, defaultValue);
    info.minValue = minValue;
    info.maxValue = maxValue;
    return info;
}

// Numbers, rates and ratios by their value (denominators are not zero).
int compare(const AMFVariant &a, const AMFVariant &b)
{
    // Rates and ratios are compared by cross-multiplying in double rather than dividing: 1/2
    // against 2/4 gives 1*4 - 2*2 = 0, so they are equal. Any type not listed returns 0, so bool
    // and interface values always pass the range tests in check.
    auto sign = [](double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); };
    switch (a.type) {
    case AMF_VARIANT_INT64:
        return a.ToInt64() < b.ToInt64() ? -1 : (a.ToInt64() > b.ToInt64() ? 1 : 0);
    case AMF_VARIANT_DOUBLE:
        return sign(a.ToDouble() - b.ToDouble());
    case AMF_VARIANT_RATE:
    case AMF_VARIANT_RATIO: {
        // A ratio is recast as a rate so both kinds share the single cross-multiplication below.
        AMFRate x = a.type == AMF_VARIANT_RATE ? a.ToRate() : AMFRate{a.ToRatio().num, a.ToRatio().den};
        AMFRate y = b.type == AMF_VARIANT_RATE ? b.ToRate() : AMFRate{b.ToRatio().num, b.ToRatio().den};
        return sign(double(x.num) * y.den - double(y.num) * x.den);
    }
    default:
        return 0;
    }
}

// Each dimension is tested on its own: 4096x2400 against a maximum of 4096x2304 fails on the
// height alone.
bool sizeWithin(AMFSize v, AMFSize lo, AMFSize hi)
{
    return v.width >= lo.width && v.height >= lo.height && v.width <= hi.width &&
           v.height <= hi.height;
}

} // namespace

// Throws on a null name or on a name declared twice. The entry is added to the deque before it is
// filled; the deque keeps its address stable, so the pointers set into info and those handed out
// by info() survive later declarations.
void DescribedProperties::declare(const AMFPropertyInfo &info)
{
    if (!info.name)
        throw std::invalid_argument("property without a name");
    std::lock_guard<std::mutex> lock(mutex);
    if (index.count(info.name))
        throw std::logic_error("property declared twice");
    Entry &entry = entries.emplace_back();
    entry.name = info.name;
    // A null description is stored as an empty string, so info.description is never null.
    entry.description = info.description ? info.description : L"";
    entry.info = info;
    entry.info.name = entry.name.c_str();
    entry.info.description = entry.description.c_str();
    // The entry was just appended, so its position is size - 1.
    index[entry.name] = entries.size() - 1;
}

void DescribedProperties::declareBool(const wchar_t *name, bool defaultValue,
                                      const wchar_t *description)
{
    declare(makeInfo(name, description, AMF_VARIANT_BOOL, defaultValue));
}

void DescribedProperties::declareInt64(const wchar_t *name, amf_int64 defaultValue,
                                       amf_int64 minValue, amf_int64 maxValue,
                                       const wchar_t *description)
{
    declare(makeRanged(name, description, AMF_VARIANT_INT64, defaultValue, minValue, maxValue));
}

void DescribedProperties::declareEnum(const wchar_t *name, amf_int64 defaultValue,
                                      const AMFEnumDescriptionEntry *entries,
                                      const wchar_t *description)
{
    // No minimum or maximum is set; check accepts only the values listed in the table.
    AMFPropertyInfo info = makeInfo(name, description, AMF_VARIANT_INT64, defaultValue);
    info.enumDescription = entries;
    declare(info);
}

void DescribedProperties::declareDouble(const wchar_t *name, double defaultValue,
                                        double minValue, double maxValue,
                                        const wchar_t *description)
{
    declare(makeRanged(name, description, AMF_VARIANT_DOUBLE, defaultValue, minValue, maxValue));
}

void DescribedProperties::declareSize(const wchar_t *name, AMFSize defaultValue,
                                      AMFSize minValue, AMFSize maxValue,
                                      const wchar_t *description)
{
    declare(makeRanged(name, description, AMF_VARIANT_SIZE, defaultValue, minValue, maxValue));
}

void DescribedProperties::declareRate(const wchar_t *name, AMFRate defaultValue,
                                      AMFRate minValue, AMFRate maxValue,
                                      const wchar_t *description)
{
    declare(makeRanged(name, description, AMF_VARIANT_RATE, defaultValue, minValue, maxValue));
}

void DescribedProperties::declareRatio(const wchar_t *name, AMFRatio defaultValue,
                                       const wchar_t *description)
{
    // Ratios get no range; check rejects only a zero denominator.
    declare(makeInfo(name, description, AMF_VARIANT_RATIO, defaultValue));
}

void DescribedProperties::declareReadOnly(const wchar_t *name, AMF_VARIANT_TYPE type,
                                          const wchar_t *description)
{
    // An empty default makes get answer AMF_NOT_FOUND until the component calls setInternal.
    // Read-only access makes store refuse a caller's write with AMF_ACCESS_DENIED.
    AMFPropertyInfo info = makeInfo(name, description, type, AMFVariant());
    info.accessType = AMF_PROPERTY_ACCESS_READ;
    declare(info);
}

// Callers hold the mutex. Returns null for an unknown name.
const DescribedProperties::Entry *DescribedProperties::find(const wchar_t *name) const
{
    auto it = index.find(name);
    return it == index.end() ? nullptr : &entries[it->second];
}

const AMFVariant &DescribedProperties::current(const Entry &entry) const
{
    // An empty stored value means never set or cleared, so the default is reported in its place.
    return entry.value.Empty() ? entry.info.defaultValue : entry.value;
}

// Coerces first, then validates. An int64 1 given for a bool becomes true, an int64 5 given for a
// double becomes 5.0, and a bool given for an int64 becomes 0 or 1; any other type mismatch is
// AMF_INVALID_ARG. A zero denominator is checked next, then enumeration membership, then the
// range.
AMF_RESULT DescribedProperties::check(const AMFPropertyInfo &info, const AMFVariant &in,
                                      AMFVariant *out)
{
    AMFVariant value;
    if (in.type == info.type) {
        value = in;
    } else if (info.type == AMF_VARIANT_BOOL && in.type == AMF_VARIANT_INT64) {
        value = AMFVariant(in.ToInt64() != 0);
    } else if (info.type == AMF_VARIANT_INT64 && in.type == AMF_VARIANT_BOOL) {
        value = AMFVariant(in.ToInt64());
    } else if (info.type == AMF_VARIANT_DOUBLE && in.type == AMF_VARIANT_INT64) {
        value = AMFVariant(in.ToDouble());
    } else {
        return AMF_INVALID_ARG;
    }

    if ((value.type == AMF_VARIANT_RATE && value.ToRate().den == 0) ||
        (value.type == AMF_VARIANT_RATIO && value.ToRatio().den == 0))
        return AMF_INVALID_ARG;
    if (info.enumDescription) {
        bool listed = false;
        // Walks the table up to its {0, nullptr} terminator; once a value matches, listed stays
        // true.
        for (const AMFEnumDescriptionEntry *e = info.enumDescription; e->name; ++e)
            listed = listed || e->value == value.ToInt64();
        if (!listed)
            return AMF_OUT_OF_RANGE;
    }
    if (value.type == AMF_VARIANT_SIZE) {
        // declareSize always sets both bounds, so only minValue is tested for emptiness.
        if (!info.minValue.Empty() &&
            !sizeWithin(value.ToSize(), info.minValue.ToSize(), info.maxValue.ToSize()))
            return AMF_OUT_OF_RANGE;
    } else {
        // compare returns 0 for types it does not handle, so these tests never reject such values.
        if (!info.minValue.Empty() && compare(value, info.minValue) < 0)
            return AMF_OUT_OF_RANGE;
        if (!info.maxValue.Empty() && compare(value, info.maxValue) > 0)
            return AMF_OUT_OF_RANGE;
    }
    // out may be null, so a value can be checked without being returned.
    if (out)
        *out = value;
    return AMF_OK;
}

AMF_RESULT DescribedProperties::set(const wchar_t *name, const AMFVariant &value)
{
    return store(name, value, true);
}

AMF_RESULT DescribedProperties::setInternal(const wchar_t *name, const AMFVariant &value)
{
    return store(name, value, false);
}

AMF_RESULT DescribedProperties::store(const wchar_t *name, const AMFVariant &value,
                                      bool fromCaller)
{
    if (!name)
        return AMF_INVALID_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = index.find(name);
    if (it == index.end())
        return AMF_NOT_FOUND;
    Entry &entry = entries[it->second];
    // The component's own writes skip the access and value checks, which lets it fill read-only
    // entries; an unknown name is still AMF_NOT_FOUND.
    if (!fromCaller) {
        entry.value = value;
        return AMF_OK;
    }
    if (!(entry.info.accessType & AMF_PROPERTY_ACCESS_WRITE))
        return AMF_ACCESS_DENIED;
    AMFVariant checked;
    AMF_RESULT result = check(entry.info, value, &checked);
    // A rejected value leaves the previous value in place. The coerced value is stored, not the
    // caller's original.
    if (result == AMF_OK)
        entry.value = checked;
    return result;
}

AMF_RESULT DescribedProperties::get(const wchar_t *name, AMFVariant *value) const
{
    if (!name || !value)
        return AMF_INVALID_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    const Entry *entry = find(name);
    // A read-only property that has never been filled has no default, so it reads as not found
    // rather than as an empty variant.
    if (!entry || current(*entry).Empty())
        return AMF_NOT_FOUND;
    *value = current(*entry);
    return AMF_OK;
}

AMFVariant DescribedProperties::value(const wchar_t *name) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy; for an unknown name or an unset read-only property the result is empty.
    const Entry *entry = name ? find(name) : nullptr;
    return entry ? current(*entry) : AMFVariant();
}

bool DescribedProperties::has(const wchar_t *name) const
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    const Entry *entry = find(name);
    return entry && !current(*entry).Empty();
}

amf_uint32 DescribedProperties::count() const
{
    // Counts every declared entry, including unset ones, for which at() returns an empty value.
    return infoCount();
}

AMF_RESULT DescribedProperties::at(amf_uint32 i, std::wstring *name, AMFVariant *value) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Indices follow declaration order.
    if (i >= entries.size())
        return AMF_OUT_OF_RANGE;
    if (name)
        *name = entries[i].name;
    if (value)
        *value = current(entries[i]);
    return AMF_OK;
}

void DescribedProperties::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Read-only entries keep what setInternal gave them.
    for (Entry &entry : entries)
        if (entry.info.accessType & AMF_PROPERTY_ACCESS_WRITE)
            entry.value.Clear();
}

AMF_RESULT DescribedProperties::copyTo(AMFPropertyStorage *dest) const
{
    if (!dest)
        return AMF_INVALID_POINTER;
    // Values are copied under the lock and written afterwards, so dest's SetProperty runs without
    // this object's mutex held.
    std::vector<std::pair<std::wstring, AMFVariant>> copy;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Entry &entry : entries)
            if (!current(entry).Empty())
                copy.emplace_back(entry.name, current(entry));
    }
    AMF_RESULT result = AMF_OK;
    // A failure does not stop the copy; the last failing result is returned.
    for (const auto &[name, value] : copy) {
        AMF_RESULT res = dest->SetProperty(name.c_str(), value);
        if (res != AMF_OK)
            result = res;
    }
    return result;
}

amf_uint32 DescribedProperties::infoCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return amf_uint32(entries.size());
}

AMF_RESULT DescribedProperties::info(amf_uint32 i, const AMFPropertyInfo **info) const
{
    if (!info)
        return AMF_INVALID_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    if (i >= entries.size())
        return AMF_OUT_OF_RANGE;
    *info = &entries[i].info;
    return AMF_OK;
}

AMF_RESULT DescribedProperties::info(const wchar_t *name, const AMFPropertyInfo **info) const
{
    if (!name || !info)
        return AMF_INVALID_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    const Entry *entry = find(name);
    if (!entry)
        return AMF_NOT_FOUND;
    *info = &entry->info;
    return AMF_OK;
}

AMF_RESULT DescribedProperties::validate(const wchar_t *name, const AMFVariant &in,
                                         AMFVariant *out) const
{
    if (!name)
        return AMF_INVALID_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    const Entry *entry = find(name);
    if (!entry)
        return AMF_NOT_FOUND;
    // Validates without storing and without the access check, so read-only properties can be
    // validated too.
    return check(entry->info, in, out);
}

} // namespace vcert
