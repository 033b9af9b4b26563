// What the netpbm readers and writers share (binary PGM/PPM, the plain and
// bitmap forms, PAM): the maxvals and the check of a header's size.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kMaxValue8 = 255;
constexpr uint32_t kMaxValue16 = 65535;

// False, with the reason, when the header's width, height or maxval cannot
// make an image here.
bool NetpbmHeaderUsable(uint32_t width, uint32_t height, uint32_t maxValue, std::string* error);
