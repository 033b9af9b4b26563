// The embedded-resource parsers on arbitrary bytes: a dialog item list read,
// and each resource type with a byte-order flipper turned to the machine's
// order, whatever length and content it has.
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolbox/core/ResourceFlippersPrivate.h"
#include "toolbox/gui/DialogsPrivate.h"

namespace {

constexpr OSType kFlippedTypes[] = {FourCC('D', 'L', 'O', 'G'), FourCC('D', 'I', 'T', 'L'), FourCC('v', 'e', 'r', 's'),
                                    FourCC('W', 'D', 'E', 'F'), FourCC('T', 'E', 'X', 'T'), FourCC('S', 'T', 'R', '#')};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<tb::StoredItem> items;
  (void)tb::ReadItemList(data, size, &items);
  for (OSType type : kFlippedTypes) {
    // An exactly sized copy, so that a read past the end is seen.
    std::vector<char> copy(data, data + size);
    tb::FlipResourceToNative(type, copy.data(), copy.size());
  }
  return 0;
}
