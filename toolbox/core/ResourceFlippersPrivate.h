// Resources whose fields the plug-in reads or changes in place are handed
// out in the machine's byte order; their stored form is big-endian.
#pragma once

#include <cstddef>

#include "toolbox/core/MacTypes.h"

namespace tb {

// Turns a freshly loaded resource of a type that has a flipper into the
// machine's byte order; other types stay as stored.
void FlipResourceToNative(OSType type, Ptr data, size_t size);

}  // namespace tb
