// Small PNM files built in the tests, byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pnmtest {

inline std::string Pnm(const std::string& magic, int width, int height, int maxValue, const std::string& data) {
  return magic + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + std::to_string(maxValue) + "\n" +
         data;
}

inline std::string Bytes(const std::vector<int>& values) {
  std::string s;
  for (int v : values) s.push_back(char(uint8_t(v)));
  return s;
}

// Big-endian 16-bit samples, as PNM files hold them.
inline std::string Samples16(const std::vector<int>& values) {
  std::string s;
  for (int v : values) {
    s.push_back(char(uint8_t(v >> 8)));
    s.push_back(char(uint8_t(v)));
  }
  return s;
}

// A ramp of distinct bytes, so a misplaced sample shows.
inline std::string Ramp(size_t count) {
  std::string s;
  for (size_t i = 0; i < count; i++) s.push_back(char(uint8_t(i * 37 + 11)));
  return s;
}

}  // namespace pnmtest
