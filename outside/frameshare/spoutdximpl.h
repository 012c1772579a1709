#pragma once

// Inner state of spoutDX, shared with its libobs read-back file.

#include "spoutdx.h"

#include "framefile.h"
#include "registry.h"

#include <vector>

struct spoutDX::Impl {
    std::string ns;
    std::string name;
    int maxSenders = frameshare::kMaxSenders;
    frameshare::AlphaMode alpha = frameshare::AlphaMode::Straight;
    std::unique_ptr<frameshare::Registry> registry;
    std::unique_ptr<frameshare::FrameWriter> writer;
    uint32_t generation = 0;
    uint64_t frame = 0;
    frameshare::SendState state = frameshare::SendState::Idle;
    std::string error;
    // Read-back surfaces of SendTexture; a staged picture is dropped when
    // the sender was released since it was staged.
    std::unique_ptr<TextureStager> stager;
    bool stagedStale = false;
    // Generations whose slot could not be withdrawn while the registry
    // was busy; tried again with every later call.
    std::vector<uint32_t> pendingRemovals;

    bool attach();
    void retryRemovals();
};
