// The contour rule written out plainly, apart from the filter's own code, so
// that whole runs can be checked against it pixel for pixel.
#pragma once

#include <array>
#include <string>

#include "host/Host.h"

namespace testsupport {

using Levels = std::array<int32_t, 4>;

// The document as the filter hands it back after marking at these levels
// (on the 0 to 255 scale). Inside area (the whole document when area is null)
// a pixel turns black when one of its left, upper and upper-left neighbours
// within the area lies on the other side of a level than the pixel itself,
// white otherwise; the area's first row and column have no such neighbours
// and turn white. Brightness is the grey sample or the truncated mean of R, G
// and B; 16-bit brightness is compared with the level times 128. Pixels
// outside the area are kept. Greyscale and RGB documents of 8 or 16 bits only.
HostDocument ExpectedMarking(const HostDocument& source, const Levels& levels, const Rect* area = nullptr);

// "first difference at (x, y): got g, expected e", or "" when the samples of
// both documents agree.
std::string FirstDifference(const HostDocument& got, const HostDocument& expected);

}  // namespace testsupport
