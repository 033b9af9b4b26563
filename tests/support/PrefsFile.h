// The shared preferences file as the tests see it from outside: its value
// slots by offset, stated here on their own so that a fault in the module's
// own layout constants shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace testsupport {

// Value slots 0 to 255, 48 string records of 1024 bytes, value slots 256 to
// 1023; 32-bit slots in the machine's byte order.
constexpr size_t kWholePrefsFileSize = 53248;
constexpr size_t kPrefsRecordsStart = 1024;
constexpr size_t kPrefsRecordBytes = 1024;

inline size_t PrefsSlotOffset(int slot) { return slot < 256 ? size_t(slot) * 4 : 50176 + size_t(slot - 256) * 4; }

inline uint32_t PrefsSlotBits(const std::string& file, int slot) {
  uint32_t bits = 0;
  if (file.size() >= PrefsSlotOffset(slot) + 4) std::memcpy(&bits, &file[PrefsSlotOffset(slot)], 4);
  return bits;
}

inline float PrefsSlotFloat(const std::string& file, int slot) {
  uint32_t bits = PrefsSlotBits(file, slot);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

inline void SetPrefsSlotFloat(std::string* file, int slot, float value) {
  std::memcpy(&(*file)[PrefsSlotOffset(slot)], &value, 4);
}

// Value slots 44 to 47 hold the four levels of the last run.
constexpr int kPrefsLevelSlot = 44;

}  // namespace testsupport
