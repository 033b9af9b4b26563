// Large blocks straight from the kernel: fresh anonymous mappings whose pages
// read as zero and cost nothing until first written. Blocks of 2 MiB or more
// start on a 2 MiB boundary and ask for transparent huge pages, so that the
// first touch of an image costs one fault per 2 MiB instead of one per 4 KiB.
#pragma once

#include <cstddef>

extern "C" {

// Blocks at least this large are worth a mapping of their own; smaller ones
// belong to the heap.
constexpr size_t kFreshBlockThreshold = size_t(1) << 20;

// A zero-filled block of at least bytes bytes, or null when the system
// refuses it; *mapped receives the length to hand back to TBFreeFreshBlock.
void* TBNewFreshBlock(size_t bytes, size_t* mapped);
// Stops any helpers of TBFaultInFreshBlock first.
void TBFreeFreshBlock(void* block, size_t mapped);

// For a caller about to write the whole block: helper threads fault its pages
// in from the end down while the caller writes from the start, so that the
// first touch of fresh memory overlaps the caller's work instead of stalling
// it. They never read or write the block's bytes. Blocks under 8 MiB or
// over half the system's free memory, and systems that cannot fault pages
// in on request, are left alone.
void TBFaultInFreshBlock(void* block, size_t mapped);
}  // extern "C"
