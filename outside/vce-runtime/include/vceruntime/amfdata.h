#pragma once

// Named properties, surfaces, planes and buffers.

#include "amfcore.h"

#include <type_traits>

namespace amf {

enum AMF_PROPERTY_ACCESS_TYPE : int {
    AMF_PROPERTY_ACCESS_PRIVATE = 0,
    AMF_PROPERTY_ACCESS_READ = 1,
    AMF_PROPERTY_ACCESS_WRITE = 2,
    AMF_PROPERTY_ACCESS_READ_WRITE = 3,
};

// One entry of an enumerated property; a list ends with {0, nullptr}.
struct AMFEnumDescriptionEntry {
    amf_int64 value;
    const wchar_t *name;
};

// What a component says about one of its properties. minValue and maxValue
// are empty for properties without a range; enumDescription is null for
// properties that are not enumerations.
struct AMFPropertyInfo {
    const wchar_t *name = nullptr;
    const wchar_t *description = nullptr;
    AMF_VARIANT_TYPE type = AMF_VARIANT_EMPTY;
    AMFVariant defaultValue;
    AMFVariant minValue;
    AMFVariant maxValue;
    AMF_PROPERTY_ACCESS_TYPE accessType = AMF_PROPERTY_ACCESS_READ_WRITE;
    const AMFEnumDescriptionEntry *enumDescription = nullptr;
};

// A bag of named values. Free storages (surfaces, buffers, contexts) take
// any name; components accept only the names they describe.
class AMFPropertyStorage : public AMFInterface {
public:
    static constexpr const char *InterfaceName = "AMFPropertyStorage";
    virtual AMF_RESULT SetProperty(const wchar_t *name, const AMFVariant &value) = 0;
    // AMF_NOT_FOUND when the name has no value.
    virtual AMF_RESULT GetProperty(const wchar_t *name, AMFVariant *value) const = 0;
    virtual bool HasProperty(const wchar_t *name) const = 0;
    virtual amf_uint32 GetPropertyCount() const = 0;
    virtual AMF_RESULT GetPropertyAt(amf_uint32 index, std::wstring *name,
                                     AMFVariant *value) const = 0;
    virtual AMF_RESULT Clear() = 0;
    // Copies every value into dest (overwriting names it already has).
    virtual AMF_RESULT CopyTo(AMFPropertyStorage *dest) const = 0;

    template <class T> AMF_RESULT GetProperty(const wchar_t *name, T *value) const
    {
        AMFVariant v;
        AMF_RESULT res = GetProperty(name, &v);
        if (res == AMF_OK)
            *value = Convert<T>(v);
        return res;
    }

private:
    template <class T> static T Convert(const AMFVariant &v)
    {
        if constexpr (std::is_same_v<T, bool>) return v.ToBool();
        else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) return T(v.ToDouble());
        else if constexpr (std::is_same_v<T, AMFSize>) return v.ToSize();
        else if constexpr (std::is_same_v<T, AMFRate>) return v.ToRate();
        else if constexpr (std::is_same_v<T, AMFRatio>) return v.ToRatio();
        else if constexpr (std::is_same_v<T, AMFVariant>) return v;
        else return T(v.ToInt64());
    }
};

// Property storage with descriptions: components.
class AMFPropertyStorageEx : public AMFPropertyStorage {
public:
    static constexpr const char *InterfaceName = "AMFPropertyStorageEx";
    virtual amf_uint32 GetPropertiesInfoCount() const = 0;
    virtual AMF_RESULT GetPropertyInfo(amf_uint32 index, const AMFPropertyInfo **info) const = 0;
    // AMF_NOT_FOUND for a name the component does not describe.
    virtual AMF_RESULT GetPropertyInfo(const wchar_t *name, const AMFPropertyInfo **info) const = 0;
    // Checks a value against the description (type, range, enumeration)
    // without setting it; converts it to the property's type into out.
    virtual AMF_RESULT ValidateProperty(const wchar_t *name, const AMFVariant &in,
                                        AMFVariant *out) const = 0;
};

// Data that flows through components. Properties set on submitted data
// travel to the output made from it.
class AMFData : public AMFPropertyStorage {
public:
    static constexpr const char *InterfaceName = "AMFData";
    virtual AMF_MEMORY_TYPE GetMemoryType() const = 0;
    // Moves the data to another memory type (an upload or download). The
    // contents and properties stay.
    virtual AMF_RESULT Convert(AMF_MEMORY_TYPE type) = 0;
    virtual AMF_DATA_TYPE GetDataType() const = 0;
    virtual void SetPts(amf_pts pts) = 0;
    virtual amf_pts GetPts() const = 0;
    virtual void SetDuration(amf_pts duration) = 0;
    virtual amf_pts GetDuration() const = 0;
};

// One plane of a surface; owned by its surface (not reference-counted).
class AMFPlane {
public:
    virtual void *GetNative() = 0; // host address of the first row
    virtual amf_int32 GetPixelSizeInBytes() const = 0;
    virtual amf_int32 GetWidth() const = 0;  // in pixels of this plane
    virtual amf_int32 GetHeight() const = 0; // in rows
    virtual amf_int32 GetHPitch() const = 0; // bytes from one row to the next
    virtual amf_int32 GetVPitch() const = 0; // rows allocated

protected:
    virtual ~AMFPlane() = default;
};

class AMFSurface : public AMFData {
public:
    static constexpr const char *InterfaceName = "AMFSurface";
    virtual AMF_SURFACE_FORMAT GetFormat() const = 0;
    virtual amf_uint32 GetPlanesCount() const = 0;
    // Null past the last plane.
    virtual AMFPlane *GetPlaneAt(amf_uint32 index) = 0;
};

class AMFBuffer : public AMFData {
public:
    static constexpr const char *InterfaceName = "AMFBuffer";
    virtual size_t GetSize() const = 0;
    virtual AMF_RESULT SetSize(size_t size) = 0;
    virtual void *GetNative() = 0;
};

typedef AMFInterfacePtr_T<AMFPropertyStorage> AMFPropertyStoragePtr;
typedef AMFInterfacePtr_T<AMFData> AMFDataPtr;
typedef AMFInterfacePtr_T<AMFSurface> AMFSurfacePtr;
typedef AMFInterfacePtr_T<AMFBuffer> AMFBufferPtr;

} // namespace amf
