// The Contour filter's own settings: its four levels with their limits and
// defaults, and the per-run parameter handle.
#pragma once

#include "harness/driver/Filter.h"

constexpr OSType kContourSignature = FourCC('T', 'c', 'n', 't');
constexpr OSType kLevelKeys[4] = {FourCC('C', 't', 'r', '1'), FourCC('C', 't', 'r', '2'),
                                   FourCC('C', 't', 'r', '3'), FourCC('C', 't', 'r', '4')};
constexpr int32_t kLevelMax = 255;

// Of the harness's filter interface, this filter's GetDefaultSettings
// re-initialises the block as 'Tcnt' and adds the four levels; level i has
// the minimum i and the default of value slot 44 + i, truncated.
// GetParameters makes the run's 2-byte handle. Both return 0.
