// The document's sample buffer (DocumentBuffer.h): small blocks from the
// heap, large ones as fresh mappings from the toolbox.
#include "host/DocumentBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "toolbox/core/FreshBlocks.h"

// Manages one block of bytes, from the heap or mapped, with separate counts for bytes in use,
// bytes written and room. Allocate drops the old block before getting a zeroed one, and its
// callers set the size afterwards. Grow and range assignment fill a temporary buffer and swap it
// in, so a failed allocation there leaves the contents intact and the temporary frees the old
// block.
HostSamples& HostSamples::operator=(const HostSamples& other) {
  if (this != &other) assign(other.begin(), other.end());
  return *this;
}

HostSamples& HostSamples::operator=(HostSamples&& other) noexcept {
  if (this != &other) {
    Release();
    swap(other);
  }
  return *this;
}

void HostSamples::swap(HostSamples& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(written_, other.written_);
  std::swap(mapped_, other.mapped_);
  std::swap(base_, other.base_);
}

void HostSamples::Release() {
  // The length tells how the block was obtained, so it must stay paired with base_.
  if (mapped_) TBFreeFreshBlock(base_, mapped_);
  else std::free(base_);
  data_ = nullptr;
  base_ = nullptr;
  size_ = capacity_ = written_ = mapped_ = 0;
}

void HostSamples::Allocate(size_t count) {
  Release();
  if (count == 0) return;
  size_t mapped = 0;
  void* block = nullptr;
  if (count >= kFreshBlockThreshold) {
    block = TBNewFreshBlock(count, &mapped);
  } else {
    block = std::calloc(1, count);
  }
  if (!block) throw std::bad_alloc();
  base_ = block;
  mapped_ = mapped;
  data_ = static_cast<uint8_t*>(block);
  // The whole mapping counts as room, so later growth can use what lies past count.
  capacity_ = mapped ? mapped : count;
}

void HostSamples::Grow(size_t count) {
  // Room for appending a row at a time without a move per row.
  size_t want = count;
  // From a capacity of 1000, a request for 1001 takes 1500 and one for 2000 takes 2000.
  if (capacity_ && want < capacity_ + capacity_ / 2) want = capacity_ + capacity_ / 2;
  HostSamples bigger;
  bigger.Allocate(want);
  if (size_) std::memcpy(bigger.data_, data_, size_);
  bigger.size_ = size_;
  // Only the copied bytes count as written, since the rest of the new block is still zero.
  bigger.written_ = size_;
  swap(bigger);
}

void HostSamples::FaultInAhead() {
  if (mapped_) TBFaultInFreshBlock(base_, mapped_);
}

void HostSamples::reserve(size_t count) {
  if (count > capacity_) Grow(count);
}

// Shrinking keeps the block and the written mark. With size 4, 10 bytes written and room for 12,
// growing to 12 clears bytes 4 to 9 only.
void HostSamples::resize(size_t count) {
  if (count > capacity_) Grow(count);
  // Bytes once written and since cut off read as zero again only when cleared.
  if (count > size_ && written_ > size_) std::memset(data_ + size_, 0, (count < written_ ? count : written_) - size_);
  size_ = count;
  if (size_ > written_) written_ = size_;
}

void HostSamples::assign(size_t count, uint8_t value) {
  // The old contents are not needed, so a zeroed block replaces them without a copy or a memset.
  if (value == 0 && (count > capacity_ || count >= kFreshBlockThreshold)) {
    Allocate(count);
  } else {
    if (count > capacity_) Allocate(count);
    std::memset(data_, value, count);
  }
  size_ = count;
  written_ = count;
}

void HostSamples::assign(const uint8_t* first, const uint8_t* last) {
  size_t count = size_t(last - first);
  // A mapping more than twice the needed size is also replaced, so a small image does not hold on
  // to a large one's memory.
  if (count > capacity_ || (mapped_ && count < capacity_ / 2)) {
    // Into a new block first: the bytes may be this buffer's own.
    HostSamples copy;
    copy.Allocate(count);
    if (count) std::memcpy(copy.data_, first, count);
    swap(copy);
  } else if (count) {
    std::memmove(data_, first, count);
  }
  size_ = count;
  if (written_ < count) written_ = count;
}

bool operator==(const HostSamples& a, const HostSamples& b) {
  // The size test keeps the null pointers of empty buffers away from memcmp.
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator==(const HostSamples& a, const std::vector<uint8_t>& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator==(const std::vector<uint8_t>& a, const HostSamples& b) { return b == a; }
