#pragma once

// Core types of the media-framework runtime stand-in: result codes, the
// enumerations shared by every object, reference counting and the typed
// property value. The runtime is reached through these C++ interfaces only;
// nothing else crosses the library boundary.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace amf {

typedef int64_t amf_int64;
typedef int32_t amf_int32;
typedef uint64_t amf_uint64;
typedef uint32_t amf_uint32;
typedef int64_t amf_pts; // 100 ns units

// Result codes. Every non-zero code is a failure unless the caller's
// protocol says otherwise (REPEAT, INPUT_FULL, NEED_MORE_INPUT, AMF_EOF).
// AMFTrace::GetResultText gives the text for each.
enum AMF_RESULT : int {
    AMF_OK = 0,
    AMF_FAIL = 1,
    AMF_UNEXPECTED = 2,
    AMF_ACCESS_DENIED = 3,
    AMF_INVALID_ARG = 4,
    AMF_OUT_OF_RANGE = 5,
    AMF_OUT_OF_MEMORY = 6,
    AMF_INVALID_POINTER = 7,
    AMF_NO_INTERFACE = 8,
    AMF_NOT_IMPLEMENTED = 9,
    AMF_NOT_SUPPORTED = 10,
    AMF_NOT_FOUND = 11,
    AMF_ALREADY_INITIALIZED = 12,
    AMF_NOT_INITIALIZED = 13,
    AMF_INVALID_FORMAT = 14,
    AMF_WRONG_STATE = 15,
    AMF_FILE_NOT_OPEN = 16,
    AMF_NO_DEVICE = 17,
    AMF_CODEC_NOT_SUPPORTED = 18,
    AMF_EOF = 23,             // end of stream: a drained component has nothing more
    AMF_REPEAT = 24,          // no output yet: ask again later
    AMF_INPUT_FULL = 25,      // the input queue is full: query output, then submit again
    AMF_NEED_MORE_INPUT = 44, // the component holds nothing it could output
};

enum AMF_MEMORY_TYPE : int {
    AMF_MEMORY_UNKNOWN = 0,
    AMF_MEMORY_HOST = 1,
    AMF_MEMORY_DX9 = 2,
    AMF_MEMORY_DX11 = 3,
    AMF_MEMORY_OPENCL = 4,
    AMF_MEMORY_DRM = 5, // memory of a Linux DRM render node's device
};

enum AMF_SURFACE_FORMAT : int {
    AMF_SURFACE_UNKNOWN = 0,
    AMF_SURFACE_NV12 = 1,    // Y plane, interleaved UV plane at half size
    AMF_SURFACE_YV12 = 2,    // not allocated by this runtime
    AMF_SURFACE_BGRA = 3,
    AMF_SURFACE_ARGB = 4,    // not allocated by this runtime
    AMF_SURFACE_RGBA = 5,
    AMF_SURFACE_GRAY8 = 6,
    AMF_SURFACE_YUV420P = 7, // Y, U, V planes, U and V at half size
    AMF_SURFACE_U8V8 = 8,    // not allocated by this runtime
    AMF_SURFACE_YUY2 = 9,    // one packed plane, 2 bytes per pixel
};

enum AMF_DATA_TYPE : int {
    AMF_DATA_BUFFER = 0,
    AMF_DATA_SURFACE = 1,
};

enum AMF_VARIANT_TYPE : int {
    AMF_VARIANT_EMPTY = 0,
    AMF_VARIANT_BOOL = 1,
    AMF_VARIANT_INT64 = 2,
    AMF_VARIANT_DOUBLE = 3,
    AMF_VARIANT_SIZE = 4,
    AMF_VARIANT_RATE = 5,
    AMF_VARIANT_RATIO = 6,
    AMF_VARIANT_STRING = 7,  // UTF-8
    AMF_VARIANT_WSTRING = 8,
    AMF_VARIANT_INTERFACE = 9,
};

struct AMFSize {
    amf_int32 width = 0, height = 0;
};
struct AMFRate {
    amf_uint32 num = 0, den = 1;
};
struct AMFRatio {
    amf_uint32 num = 0, den = 1;
};
inline AMFSize AMFConstructSize(amf_int32 w, amf_int32 h) { return {w, h}; }
inline AMFRate AMFConstructRate(amf_uint32 n, amf_uint32 d) { return {n, d}; }
inline AMFRatio AMFConstructRatio(amf_uint32 n, amf_uint32 d) { return {n, d}; }

// Packed versions: four 16-bit fields, major in the most significant.
constexpr amf_uint64 AMFMakeVersion(amf_uint64 major, amf_uint64 minor,
                                    amf_uint64 release, amf_uint64 build)
{
    return (major << 48) | (minor << 32) | (release << 16) | build;
}
constexpr unsigned AMFVersionMajor(amf_uint64 v) { return unsigned(v >> 48) & 0xFFFF; }
constexpr unsigned AMFVersionMinor(amf_uint64 v) { return unsigned(v >> 32) & 0xFFFF; }
constexpr unsigned AMFVersionRelease(amf_uint64 v) { return unsigned(v >> 16) & 0xFFFF; }
constexpr unsigned AMFVersionBuild(amf_uint64 v) { return unsigned(v) & 0xFFFF; }

// Base of every reference-counted object. An object starts with one
// reference held by whoever created it; Release deletes it at zero.
// QueryInterface answers the interface names below (T::InterfaceName) and
// acquires a reference on success.
class AMFInterface {
public:
    static constexpr const char *InterfaceName = "AMFInterface";
    virtual long Acquire() = 0;
    virtual long Release() = 0;
    virtual AMF_RESULT QueryInterface(const char *interfaceName, void **out) = 0;

protected:
    virtual ~AMFInterface() = default;
};

// Owning pointer: acquires on copy, releases on destruction. Assigning a
// raw pointer takes over a reference that the caller already holds only
// through Attach; plain construction from a raw pointer acquires.
template <class T> class AMFInterfacePtr_T {
public:
    AMFInterfacePtr_T() = default;
    AMFInterfacePtr_T(T *p) : ptr(p) { if (ptr) ptr->Acquire(); }
    AMFInterfacePtr_T(const AMFInterfacePtr_T &o) : AMFInterfacePtr_T(o.ptr) {}
    AMFInterfacePtr_T(AMFInterfacePtr_T &&o) noexcept : ptr(o.ptr) { o.ptr = nullptr; }
    // Takes the interface as U when the object offers it, else stays empty.
    template <class U> explicit AMFInterfacePtr_T(const AMFInterfacePtr_T<U> &o)
    {
        if (o) {
            void *p = nullptr;
            if (o->QueryInterface(T::InterfaceName, &p) == AMF_OK)
                ptr = static_cast<T *>(p);
        }
    }
    ~AMFInterfacePtr_T() { Release(); }
    AMFInterfacePtr_T &operator=(const AMFInterfacePtr_T &o)
    {
        AMFInterfacePtr_T copy(o);
        std::swap(ptr, copy.ptr);
        return *this;
    }
    AMFInterfacePtr_T &operator=(AMFInterfacePtr_T &&o) noexcept
    {
        std::swap(ptr, o.ptr);
        return *this;
    }
    void Attach(T *p) { Release(); ptr = p; }
    T *Detach() { T *p = ptr; ptr = nullptr; return p; }
    void Release() { if (ptr) { ptr->Release(); ptr = nullptr; } }
    T *GetPtr() const { return ptr; }
    // For out-parameters: releases what is held first.
    T **operator&() { Release(); return &ptr; }
    T *operator->() const { return ptr; }
    T &operator*() const { return *ptr; }
    operator T *() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    T *ptr = nullptr;
};

typedef AMFInterfacePtr_T<AMFInterface> AMFInterfacePtr;

// A typed property value. Copies share interface values (Acquire).
class AMFVariant {
public:
    AMFVariant() = default;
    AMFVariant(bool v) : type(AMF_VARIANT_BOOL) { u.boolValue = v; }
    AMFVariant(int v) { setInt(v); }
    AMFVariant(unsigned v) { setInt(amf_int64(v)); }
    AMFVariant(long v) { setInt(v); }
    AMFVariant(unsigned long v) { setInt(amf_int64(v)); }
    AMFVariant(long long v) { setInt(v); }
    AMFVariant(unsigned long long v) { setInt(amf_int64(v)); }
    AMFVariant(double v) : type(AMF_VARIANT_DOUBLE) { u.doubleValue = v; }
    AMFVariant(AMFSize v) : type(AMF_VARIANT_SIZE) { u.sizeValue = v; }
    AMFVariant(AMFRate v) : type(AMF_VARIANT_RATE) { u.rateValue = v; }
    AMFVariant(AMFRatio v) : type(AMF_VARIANT_RATIO) { u.ratioValue = v; }
    AMFVariant(const char *v) : type(AMF_VARIANT_STRING), text(v ? v : "") {}
    AMFVariant(const wchar_t *v) : type(AMF_VARIANT_WSTRING), wtext(v ? v : L"") {}
    AMFVariant(AMFInterface *v) : type(AMF_VARIANT_INTERFACE)
    {
        u.interfaceValue = v;
        if (v) v->Acquire();
    }
    AMFVariant(const AMFVariant &o) : type(o.type), u(o.u), text(o.text), wtext(o.wtext)
    {
        if (type == AMF_VARIANT_INTERFACE && u.interfaceValue)
            u.interfaceValue->Acquire();
    }
    AMFVariant &operator=(const AMFVariant &o)
    {
        AMFVariant copy(o);
        std::swap(type, copy.type);
        std::swap(u, copy.u);
        std::swap(text, copy.text);
        std::swap(wtext, copy.wtext);
        return *this;
    }
    ~AMFVariant() { Clear(); }

    void Clear()
    {
        if (type == AMF_VARIANT_INTERFACE && u.interfaceValue)
            u.interfaceValue->Release();
        type = AMF_VARIANT_EMPTY;
        u.int64Value = 0;
        text.clear();
        wtext.clear();
    }

    AMF_VARIANT_TYPE type = AMF_VARIANT_EMPTY;
    bool Empty() const { return type == AMF_VARIANT_EMPTY; }
    bool ToBool() const { return type == AMF_VARIANT_BOOL ? u.boolValue : ToInt64() != 0; }
    amf_int64 ToInt64() const
    {
        switch (type) {
        case AMF_VARIANT_BOOL: return u.boolValue ? 1 : 0;
        case AMF_VARIANT_INT64: return u.int64Value;
        case AMF_VARIANT_DOUBLE: return amf_int64(u.doubleValue);
        default: return 0;
        }
    }
    double ToDouble() const
    {
        return type == AMF_VARIANT_DOUBLE ? u.doubleValue : double(ToInt64());
    }
    AMFSize ToSize() const { return type == AMF_VARIANT_SIZE ? u.sizeValue : AMFSize(); }
    AMFRate ToRate() const { return type == AMF_VARIANT_RATE ? u.rateValue : AMFRate(); }
    AMFRatio ToRatio() const { return type == AMF_VARIANT_RATIO ? u.ratioValue : AMFRatio(); }
    const std::string &ToString() const { return text; }
    const std::wstring &ToWString() const { return wtext; }
    // Not acquired: valid while the variant holds it.
    AMFInterface *ToInterface() const
    {
        return type == AMF_VARIANT_INTERFACE ? u.interfaceValue : nullptr;
    }

private:
    void setInt(amf_int64 v)
    {
        type = AMF_VARIANT_INT64;
        u.int64Value = v;
    }

    union Value {
        bool boolValue;
        amf_int64 int64Value;
        double doubleValue;
        AMFSize sizeValue;
        AMFRate rateValue;
        AMFRatio ratioValue;
        AMFInterface *interfaceValue;
        Value() : int64Value(0) {}
    } u;
    std::string text;
    std::wstring wtext;
};

} // namespace amf
