// A length-prefixed copy of a short name, for the toolbox calls that take one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "toolbox/core/MacTypes.h"

namespace testsupport {

struct PName {
  explicit PName(const std::string& text) {
    bytes[0] = uint8_t(text.size() > 255 ? 255 : text.size());
    std::memcpy(bytes + 1, text.data(), bytes[0]);
  }
  operator ConstStr255Param() const { return bytes; }
  Str255 bytes;
};

}  // namespace testsupport
