#pragma once

// How the process's memory allocator treats large blocks (video frames,
// pictures): each is mapped on its own and given back to the system when
// it is freed.
//
// By default the C library raises its "map on its own" size every time
// such a block is freed, up to 32 MB, so from the first freed frame on the
// frames of every video are carved from the allocator's arenas instead.
// Each background source decodes and hands over its frames on threads of
// its own, and new threads are spread over up to eight arenas per core; a
// frame freed in an arena stays resident there whenever anything allocated
// after it is still alive. List play, which makes a source every few
// seconds, grew by about half a megabyte a switch that way, with no object
// left alive. With the size fixed, a freed frame leaves nothing behind.

#include <cstddef>

namespace memorypolicy {

// Blocks of this many bytes or more are mapped on their own: the planes of
// every frame of 640x360 pixels or more, never the many small objects of
// the program.
constexpr size_t largeBlockBytes = 128 * 1024;

// Fixes the size from which blocks are mapped on their own (and the free
// space at the top of an arena that is given back) at largeBlockBytes for
// the rest of the process. False when the allocator refused.
bool returnLargeBlocks();

} // namespace memorypolicy
