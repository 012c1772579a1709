#pragma once

// Reference counting and QueryInterface for the runtime's objects.
//
//   class Foo : public RefCounted<amf::AMFSurface> { ... };
//
// Foo answers QueryInterface for every name along the interface's chain
// (AMFSurface, AMFData, AMFPropertyStorage, AMFInterface). The chain is
// read from InterfaceParent below; a new interface needs one line there.

#include <vceruntime/amfcomponent.h>
#include <vceruntime/amfcompute.h>

#include <atomic>
#include <cstring>

namespace vcert {

template <class T> struct InterfaceParent;
template <> struct InterfaceParent<amf::AMFInterface> { using type = void; };
template <> struct InterfaceParent<amf::AMFPropertyStorage> { using type = amf::AMFInterface; };
template <> struct InterfaceParent<amf::AMFPropertyStorageEx> { using type = amf::AMFPropertyStorage; };
template <> struct InterfaceParent<amf::AMFData> { using type = amf::AMFPropertyStorage; };
template <> struct InterfaceParent<amf::AMFSurface> { using type = amf::AMFData; };
template <> struct InterfaceParent<amf::AMFBuffer> { using type = amf::AMFData; };
template <> struct InterfaceParent<amf::AMFContext> { using type = amf::AMFPropertyStorage; };
template <> struct InterfaceParent<amf::AMFComponent> { using type = amf::AMFPropertyStorageEx; };
template <> struct InterfaceParent<amf::AMFCompute> { using type = amf::AMFInterface; };
template <> struct InterfaceParent<amf::AMFComputeSyncPoint> { using type = amf::AMFInterface; };

// The object starts with one reference (its creator's).
template <class Interface> class RefCounted : public Interface {
public:
    long Acquire() override { return ++references; }
    long Release() override
    {
        long left = --references;
        if (left == 0)
            delete this;
        return left;
    }
    amf::AMF_RESULT QueryInterface(const char *interfaceName, void **out) override
    {
        if (!interfaceName || !out)
            return amf::AMF_INVALID_POINTER;
        *out = find<Interface>(interfaceName);
        if (!*out)
            return amf::AMF_NO_INTERFACE;
        Acquire();
        return amf::AMF_OK;
    }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;
    RefCounted(const RefCounted &) = delete;
    RefCounted &operator=(const RefCounted &) = delete;

private:
    template <class T> void *find(const char *name)
    {
        if (std::strcmp(name, T::InterfaceName) == 0)
            return static_cast<T *>(this);
        using Parent = typename InterfaceParent<T>::type;
        if constexpr (std::is_void_v<Parent>)
            return nullptr;
        else
            return find<Parent>(name);
    }

    std::atomic<long> references{1};
};

// Takes over the creator's reference of a new object.
template <class T> amf::AMFInterfacePtr_T<T> adopt(T *object)
{
    amf::AMFInterfacePtr_T<T> ptr;
    ptr.Attach(object);
    return ptr;
}

} // namespace vcert
