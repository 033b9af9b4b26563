// Helpers shared by the colour conversion tests: one pixel through one
// routine, and a table row of input and expected samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace colortest {

template <typename Sample>
using Convert = void (*)(Sample*, int32_t);

// Converts a single pixel in a buffer of 4 samples, the room the widest
// pixel needs, and returns the first `outSamples` of it.
template <typename Sample>
std::vector<int> ConvertPixel(Convert<Sample> convert, const std::vector<int>& in, int outSamples) {
  Sample buffer[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < in.size(); i++) buffer[i] = static_cast<Sample>(in[i]);
  convert(buffer, 1);
  return std::vector<int>(buffer, buffer + outSamples);
}

inline std::string Describe(const std::vector<int>& samples) {
  std::string text = "(";
  for (size_t i = 0; i < samples.size(); i++) text += (i ? ", " : "") + std::to_string(samples[i]);
  return text + ")";
}

}  // namespace colortest
