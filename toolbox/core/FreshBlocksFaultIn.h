// Private to the toolbox: the helper threads that fault a fresh block's pages
// in ahead of its first use (TBFaultInFreshBlock in FreshBlocks.h).
#pragma once

#include <cstddef>

namespace tb {

// Stops and joins the helpers working on block, if any, so that the block can
// be unmapped. Cheap for a block that has none.
void StopFaultingIn(void* block, size_t mapped);

}  // namespace tb
