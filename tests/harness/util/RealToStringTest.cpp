// The number format of the text writers: fixed and scientific forms, the
// dropped (not rounded) sixth digit and the carried "10".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "harness/util/Strings.h"

namespace {

std::string Format(float value) {
  Str255 text;
  RealToString(value, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST(RealToString, FormatsEachValueAsTheNumberFormatGivesIt) {
  struct Case {
    float value;
    const char* expected;
  };
  const Case cases[] = {
      {1.5f, "1.50000"},
      {-0.25f, "-0.25000"},
      {123.456f, "123.456"},
      {-1234.5f, "-1234.50"},
      {0.05f, "0.05000"},
      {0.015625f, "0.01562"},
      {9.999999f, "10.00000"},
      {12345.0f, "1.23450e+4"},
      {99999.99f, "10.00000e+4"},
      {0.0009f, "0.90000e-3"},
      {3.4e38f, "3.40000e+38"},
      {0.0f, "0.0"},
      {-12345.0f, "-1.23450e+4"},
      {1.5e-20f, "0.15000e-19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Format(c.value), c.expected);
  }
}

TEST(RealToString, NegativeZeroAndNotANumberAreZero) {
  EXPECT_EQ(Format(-0.0f), "0.0");
  EXPECT_EQ(Format(std::numeric_limits<float>::quiet_NaN()), "0.0");
  EXPECT_EQ(Format(-std::numeric_limits<float>::quiet_NaN()), "0.0");
}

TEST(RealToString, InfinitiesGetAWordInsteadOfDigits) {
  EXPECT_EQ(Format(std::numeric_limits<float>::infinity()), "INF");
  EXPECT_EQ(Format(-std::numeric_limits<float>::infinity()), "-INF");
}

TEST(RealToString, NeverWritesMoreThan14Characters) {
  // Every power-of-two magnitude of the float range, just below and at it,
  // both signs, subnormals included.
  for (int exponent = -149; exponent <= 127; ++exponent) {
    for (float scale : {1.0f, 0.99999994f, -1.0f, -0.99999994f}) {
      float value = std::ldexp(scale, exponent);
      if (value == 0.0f) continue;
      SCOPED_TRACE(value);
      Str255 text;
      RealToString(value, text);
      EXPECT_GT(text[0], 0);
      EXPECT_LE(text[0], 14);
    }
  }
}

}  // namespace
