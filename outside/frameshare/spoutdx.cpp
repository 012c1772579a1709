/*
 * Implements spoutDX on top of Registry and FrameWriter. A send attaches to the registry lazily.
 * When the size is unchanged it publishes into the current generation's frame file; otherwise it
 * makes a new generation through renew, which keeps the slot, or through add. The Prepare callback
 * writes the first frame before the slot shows the generation. Removals that met a busy registry
 * are queued and retried at the start of every send and release, and state and error keep the
 * outcome of the last call.
 */
#include "spoutdx.h"

#include "framefile.h"
#include "registry.h"
#include "spoutdximpl.h"

#include <algorithm>
#include <cstring>

using namespace frameshare;

spoutDX::spoutDX(const char *ns) : impl(new Impl) { impl->ns = ns ? ns : kSpoutNamespace; }

spoutDX::~spoutDX() { ReleaseSender(); }

void spoutDX::Impl::retryRemovals()
{
    if (!registry)
        return;
    // remove_if keeps the generations whose removal failed because the registry was busy, and
    // drops those that were removed.
    auto still = std::remove_if(pendingRemovals.begin(), pendingRemovals.end(),
                                [&](uint32_t g) { return registry->remove(g); });
    pendingRemovals.erase(still, pendingRemovals.end());
}

bool spoutDX::Impl::attach()
{
    // Attaching is done once; the registry stays open until CloseDirectX11 resets it. On failure,
    // Registry::open has already written the reason into error.
    if (registry)
        return true;
    registry = Registry::open(frameshare::folder(), ns, &error);
    if (!registry) {
        state = SendState::FolderUnusable;
        return false;
    }
    return true;
}

bool spoutDX::OpenDirectX11(void *)
{
    if (!impl->attach())
        return false;
    impl->error.clear();
    return true;
}

void spoutDX::CloseDirectX11()
{
    // The sender is withdrawn first, while the registry is still open to remove its slot.
    ReleaseSender();
    impl->stager.reset();
    impl->registry.reset();
}

void spoutDX::SetMaxSenders(int maxSenders)
{
    // The value is clamped, so 0 becomes 1 and anything above kMaxSenders becomes kMaxSenders.
    if (maxSenders < 1)
        maxSenders = 1;
    if (maxSenders > kMaxSenders)
        maxSenders = kMaxSenders;
    impl->maxSenders = maxSenders;
}

int spoutDX::GetMaxSenders() const { return impl->maxSenders; }

bool spoutDX::SetSenderName(const char *name)
{
    size_t length = name ? std::strlen(name) : 0;
    if (length == 0 || length > kMaxNameBytes) {
        ReleaseSender();
        impl->name.clear();
        impl->state = SendState::NoName;
        impl->error = length ? "sender name longer than 255 bytes" : "empty sender name";
        return false;
    }
    // The same name keeps the published sender; a different name withdraws it, so the next send
    // registers under the new name.
    if (impl->name != name) {
        ReleaseSender();
        impl->name = name;
    }
    return true;
}

const char *spoutDX::GetName() const { return impl->name.c_str(); }

void spoutDX::SetAlphaMode(AlphaMode mode) { impl->alpha = mode; }

// NotFound falls through, with any value outside the enum, to FolderUnusable.
static SendState stateOf(RegistryResult r)
{
    switch (r) {
    case RegistryResult::Ok:
        return SendState::Sending;
    case RegistryResult::NameTaken:
        return SendState::NameTaken;
    case RegistryResult::Full:
        return SendState::RegistryFull;
    case RegistryResult::BadName:
        return SendState::NoName;
    case RegistryResult::Busy:
        return SendState::RegistryBusy;
    case RegistryResult::NotFound:
        break;
    }
    return SendState::FolderUnusable;
}

bool spoutDX::SendImage(const unsigned char *pixels, unsigned int width, unsigned int height,
                        unsigned int pitch)
{
    Impl &d = *impl;
    if (d.name.empty()) {
        d.state = SendState::NoName;
        d.error = "no sender name";
        return false;
    }
    // A pitch of 0 means packed rows: 640 wide gives 2560.
    if (pitch == 0)
        pitch = width * 4;
    if (!pixels || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        pitch < width * 4) {
        d.state = SendState::BadImage;
        d.error =
            "image of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be sent";
        return false;
    }
    if (!d.attach())
        return false;
    // Queued removals run first, so slots of earlier generations are freed before this send may
    // need a place.
    d.retryRemovals();

    if (d.writer && d.writer->width() == width && d.writer->height() == height) {
        // publish returns the new frame number, or 0 when the file was cut or removed.
        if (uint64_t frame = d.writer->publish(pixels, pitch)) {
            d.frame = frame;
            d.state = SendState::Sending;
            return true;
        }
        // Another process cut or removed the frame file: the frame
        // goes into a new generation, in the same slot.
    }

    // A new generation: the first frame goes into its file before the
    // registry shows it, so receivers never meet an empty one.
    std::unique_ptr<FrameWriter> next;
    uint64_t frame = 0;
    bool prepareFailed = false;
    // Runs inside renew or add, between their two holds of the lock. It reports its outcome
    // through the captured next, frame and prepareFailed.
    Registry::Prepare prepare = [&](uint32_t generation) {
        next = FrameWriter::create(d.registry->framePath(generation), width, height, d.alpha,
                                   &d.error);
        if (next && !(frame = next->publish(pixels, pitch))) {
            next.reset();
            d.error = "the new frame file was cut by another process";
        }
        prepareFailed = !next;
        return next != nullptr;
    };
    uint32_t generation = 0;
    RegistryResult r = RegistryResult::NotFound;
    // renew is used only while a generation is published. NotFound from it means the slot is gone.
    if (d.writer)
        r = d.registry->renew(d.generation, width, height, prepare, &generation);
    // When prepare failed, add is not tried; error already holds the frame file's message.
    if (r == RegistryResult::NotFound && !prepareFailed) {
        // Not published yet, or the slot went (its registry was
        // replaced): register anew.
        d.writer.reset();
        d.generation = 0;
        r = d.registry->add(d.name, width, height, d.alpha, d.maxSenders, prepare, &generation);
    }
    d.state = stateOf(r);
    if (r != RegistryResult::Ok) {
        if (r == RegistryResult::Busy)
            d.error = "another process holds the registry's lock";
        else if (r == RegistryResult::NameTaken)
            d.error = "the name \"" + d.name + "\" is held by another sender";
        else if (r == RegistryResult::Full)
            d.error = "the registry holds the most senders allowed (" +
                      std::to_string(d.maxSenders) + ")";
        return false;
    }
    // The new writer replaces the old one only on success; on failure the old writer and
    // generation are kept.
    d.writer = std::move(next);
    d.generation = generation;
    d.frame = frame;
    d.error.clear();
    return true;
}

void spoutDX::ReleaseSender()
{
    Impl &d = *impl;
    d.stagedStale = true;
    d.retryRemovals();
    // A busy registry queues the generation for a later retry; the writer is dropped in either
    // case.
    if (d.writer && d.registry && !d.registry->remove(d.generation))
        d.pendingRemovals.push_back(d.generation);
    d.writer.reset();
    d.generation = 0;
    d.frame = 0;
    // Failure states are kept, so the caller still sees why the last send failed.
    if (d.state == SendState::Sending)
        d.state = SendState::Idle;
}

bool spoutDX::IsInitialized() const { return impl->writer != nullptr; }

unsigned int spoutDX::GetWidth() const { return impl->writer ? impl->writer->width() : 0; }

unsigned int spoutDX::GetHeight() const { return impl->writer ? impl->writer->height() : 0; }

uint64_t spoutDX::GetFrame() const { return impl->frame; }

uint32_t spoutDX::GetSenderHandle() const { return impl->generation; }

SendState spoutDX::GetSendState() const { return impl->state; }

const char *spoutDX::GetLastErrorText() const { return impl->error.c_str(); }
