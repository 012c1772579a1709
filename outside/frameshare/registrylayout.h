#pragma once

// Layout of the registry file (see README.md), shared by every process that
// opens it. Everything in it may have been written by another process:
// check a slot's fields before using them.

#include "frameshare.h"

#include <pthread.h>

#include <cstdint>

namespace frameshare
{

constexpr uint32_t kRegistryMagic = 0x46535247; // "GRSF"
constexpr uint32_t kRegistryVersion = 1;

enum SlotState : uint32_t { SlotFree = 0, SlotUsed = 1 };

struct Slot {
    uint32_t state;
    int32_t pid;
    uint64_t startTime;
    uint32_t generation;
    uint32_t width;
    uint64_t order;
    uint32_t height;
    uint32_t format;
    uint32_t alpha;
    uint32_t nameLength;
    char name[kMaxNameBytes + 1];
};

struct RegistryFile {
    uint32_t magic;
    uint32_t version;
    uint32_t slotCount;
    uint32_t nextGeneration;
    uint64_t nextOrder;
    pthread_mutex_t mutex;
    Slot slots[kMaxSenders];
};

} // namespace frameshare
