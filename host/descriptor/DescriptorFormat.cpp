// The bytes of a descriptor handle: items written in order, big-endian, and
// read back only when they follow the layout exactly, since a filter may hand
// the host any handle.
#include <cstring>

#include "host/descriptor/Descriptor.h"
#include "toolbox/core/Memory.h"

namespace {

// Turns a list of items into one flat byte vector copied to a new toolbox handle, and turns such a
// handle back into a list through a cursor that checks the bytes left before it reads. The switch
// in HostNewDescriptorHandle and the one in ReadItem mirror each other type by type, so a new type
// has to enter both or its items fail on one side. A refused allocation ends as null or false
// here, not as an exception.
constexpr OSType kDescriptorSignature = FourCC('T', 'D', 's', 'c');

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

void Put64(std::vector<uint8_t>* out, uint64_t v) {
  Put32(out, uint32_t(v >> 32));
  Put32(out, uint32_t(v));
}

// Reads forward over bytes it does not own. pos_ never passes size_, so size_ - pos_ cannot wrap,
// and comparing it with the wanted count avoids a sum that could overflow. A failed Get64 may
// already have consumed its first half, so callers give up at the first false.
class ByteReader {
 public:
  ByteReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  bool Get8(uint8_t* v) {
    if (size_ - pos_ < 1) return false;
    *v = bytes_[pos_++];
    return true;
  }
  bool Get32(uint32_t* v) {
    if (size_ - pos_ < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; i++) *v = (*v << 8) | bytes_[pos_++];
    return true;
  }
  bool Get64(uint64_t* v) {
    uint32_t hi, lo;
    if (!Get32(&hi) || !Get32(&lo)) return false;
    *v = (uint64_t(hi) << 32) | lo;
    return true;
  }
  bool GetBytes(size_t count, std::string* out) {
    if (size_ - pos_ < count) return false;
    out->assign(reinterpret_cast<const char*>(bytes_ + pos_), count);
    pos_ += count;
    return true;
  }
  size_t Remaining() const { return size_ - pos_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t pos_ = 0;
};

bool ReadItem(ByteReader* in, HostDescriptorItem* item) {
  uint32_t v;
  if (!in->Get32(&item->key) || !in->Get32(&item->type)) return false;
  switch (item->type) {
    case typeInteger:
      if (!in->Get32(&v)) return false;
      item->integer = int32_t(v);
      return true;
    case typeFloat: {
      uint64_t bits;
      if (!in->Get64(&bits)) return false;
      // The bit pattern is copied rather than converted, so infinities and NaN come back as they
      // were written.
      memcpy(&item->real, &bits, sizeof(bits));
      return true;
    }
    case typeBoolean: {
      uint8_t b;
      if (!in->Get8(&b) || b > 1) return false;
      item->boolean = b == 1;
      return true;
    }
    case typeChar:
      // A text count larger than the bytes left fails before the string is allocated.
      return in->Get32(&v) && in->GetBytes(v, &item->text);
    case typeEnumerated:
      return in->Get32(&item->enumType) && in->Get32(&item->enumValue);
    default:
      return false;
  }
}

}  // namespace

// One integer item gives 20 bytes: 8 for signature and count, 8 for key and type, 4 for the value.
Handle HostNewDescriptorHandle(const std::vector<HostDescriptorItem>& items) {
  std::vector<uint8_t> bytes;
  try {
    Put32(&bytes, kDescriptorSignature);
    Put32(&bytes, uint32_t(items.size()));
    for (const HostDescriptorItem& item : items) {
      Put32(&bytes, item.key);
      Put32(&bytes, item.type);
      switch (item.type) {
        case typeInteger:
          Put32(&bytes, uint32_t(item.integer));
          break;
        case typeFloat: {
          uint64_t bits;
          memcpy(&bits, &item.real, sizeof(bits));
          Put64(&bytes, bits);
          break;
        }
        case typeBoolean:
          bytes.push_back(item.boolean ? 1 : 0);
          break;
        case typeChar:
          Put32(&bytes, uint32_t(item.text.size()));
          bytes.insert(bytes.end(), item.text.begin(), item.text.end());
          break;
        case typeEnumerated:
          Put32(&bytes, item.enumType);
          Put32(&bytes, item.enumValue);
          break;
        default:
          return nullptr;  // no layout for it: the caller built a bad item
      }
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  Handle h = NewHandle(Size(bytes.size()));
  if (h) memcpy(*h, bytes.data(), bytes.size());
  return h;
}

bool HostParseDescriptorHandle(Handle descriptor, std::vector<HostDescriptorItem>* items) {
  if (!descriptor || !*descriptor) return false;
  ByteReader in(reinterpret_cast<const uint8_t*>(*descriptor), size_t(GetHandleSize(descriptor)));
  uint32_t signature, count;
  if (!in.Get32(&signature) || signature != kDescriptorSignature || !in.Get32(&count)) return false;
  std::vector<HostDescriptorItem> parsed;
  try {
    // Each item takes at least nine bytes, so a count beyond that is a lie,
    // and reserving for it could ask for any amount of memory.
    if (count > in.Remaining() / 9) return false;
    parsed.resize(count);
    for (HostDescriptorItem& item : parsed)
      if (!ReadItem(&in, &item)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (in.Remaining() != 0) return false;
  // The list is handed over only here, after the last check, so a failure at any item leaves the
  // caller's list as it was.
  items->swap(parsed);
  return true;
}
