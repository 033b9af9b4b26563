// Reading a stored item list: a count less one, then for each item a place
// holder, its rectangle, its type and its data, padded to an even length.
// Every number is big-endian, as the list is stored.
#include "toolbox/gui/DialogsPrivate.h"

namespace {

constexpr size_t kItemHeaderSize = 14;  // place holder (4), rectangle (8), type (1), data length (1)

int16_t BigEndian16(const uint8_t* p) { return int16_t((p[0] << 8) | p[1]); }

}  // namespace

namespace tb {

bool ReadItemList(const uint8_t* bytes, size_t size, std::vector<StoredItem>* items) {
  items->clear();
  if (!bytes || size < 2) return false;
  int count = BigEndian16(bytes) + 1;
  if (count < 0) return false;
  size_t at = 2;
  for (int i = 0; i < count; ++i) {
    if (size - at < kItemHeaderSize) return false;
    const uint8_t* p = bytes + at;
    StoredItem item;
    item.rect = Rect{BigEndian16(p + 4), BigEndian16(p + 6), BigEndian16(p + 8), BigEndian16(p + 10)};
    item.type = p[12];
    size_t length = p[13];
    at += kItemHeaderSize;
    if (size - at < length) return false;
    item.data.assign(reinterpret_cast<const char*>(bytes + at), length);
    at += length + (length & 1);
    if (at > size) at = size;  // the padding of the last item may be missing
    items->push_back(std::move(item));
  }
  return true;
}

}  // namespace tb
