// The buffer behind a document's samples: a byte array with the parts of a
// std::vector the host and its codecs use, whose large blocks are fresh
// anonymous mappings. A page that is never written costs nothing, growing
// into fresh pages needs no zero-fill (they read as zero already), and large
// blocks start on a 2 MiB boundary with transparent huge pages asked for, so
// that a 64 MB image takes a few dozen page faults instead of sixteen
// thousand. Allocation failures throw std::bad_alloc, as a vector's do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class HostSamples {
 public:
  using value_type = uint8_t;
  using size_type = size_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;
  using reference = uint8_t&;
  using const_reference = const uint8_t&;

  HostSamples() = default;
  HostSamples(size_t count, uint8_t value = 0) { assign(count, value); }
  HostSamples(const uint8_t* first, const uint8_t* last) { assign(first, last); }
  HostSamples(std::initializer_list<uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }
  // From and to a vector, so that code holding samples as a vector (tests,
  // other formats' helpers) hands them over and takes them back as it did.
  HostSamples(const std::vector<uint8_t>& bytes) { assign(bytes.data(), bytes.data() + bytes.size()); }
  operator std::vector<uint8_t>() const { return std::vector<uint8_t>(begin(), end()); }

  HostSamples(const HostSamples& other) { assign(other.begin(), other.end()); }
  HostSamples(HostSamples&& other) noexcept { swap(other); }
  HostSamples& operator=(const HostSamples& other);
  HostSamples& operator=(HostSamples&& other) noexcept;
  ~HostSamples() { Release(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  uint8_t* begin() { return data_; }
  uint8_t* end() { return data_ + size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }

  // New bytes are zero; bytes that were never written need no clearing.
  void resize(size_t count);
  void reserve(size_t count);
  // count bytes of value; a large zero block is taken fresh instead of cleared.
  void assign(size_t count, uint8_t value);
  void assign(const uint8_t* first, const uint8_t* last);
  // For a caller about to write every byte: a large block's pages are faulted
  // in on helper threads meanwhile (TBFaultInFreshBlock), not at first touch.
  void FaultInAhead();
  // Empties the buffer and gives its memory back.
  void clear() { Release(); }
  void swap(HostSamples& other) noexcept;

 private:
  void Release();
  // A block of at least count bytes, all zero.
  void Allocate(size_t count);
  void Grow(size_t count);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t written_ = 0;  // bytes past this were never handed out and still read as zero
  size_t mapped_ = 0;   // the mapping's length; 0 for a block from the heap
  void* base_ = nullptr;
};

bool operator==(const HostSamples& a, const HostSamples& b);
bool operator==(const HostSamples& a, const std::vector<uint8_t>& b);
bool operator==(const std::vector<uint8_t>& a, const HostSamples& b);
inline bool operator!=(const HostSamples& a, const HostSamples& b) { return !(a == b); }
inline bool operator!=(const HostSamples& a, const std::vector<uint8_t>& b) { return !(a == b); }
inline bool operator!=(const std::vector<uint8_t>& a, const HostSamples& b) { return !(a == b); }
