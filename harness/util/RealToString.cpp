// The number format of the text writers: six significant digits, in fixed
// form for magnitudes above 0.001 and below 10000 (decimal exponents -2 to 3,
// counted towards zero) and in scientific form otherwise.
// Digits are cut, not rounded, past the half-unit added to the sixth digit.
#include <cmath>

#include "harness/util/Strings.h"

namespace {

constexpr int kDigits = 6;
// Exponents written in fixed form.
constexpr int kLowestFixedExponent = -2;
constexpr int kHighestFixedExponent = 3;

const double kLn10 = std::log(10.0);

double _PowerOfTen(int k) { return std::exp(k * kLn10); }

// A digit of the mantissa; carried-over rounding can make the first one 10.
void _PutDigit(int digit, StringPtr text, int* length) {
  if (digit >= 10) {
    text[++*length] = '1';
    digit -= 10;
  }
  text[++*length] = uint8_t('0' + digit);
}

void _PutText(const char* chars, StringPtr text, int* length) {
  while (*chars) text[++*length] = uint8_t(*chars++);
}

}  // namespace

void RealToString(float value, StringPtr text) {
  int length = 0;
  if (value == 0.0f || std::isnan(value)) {
    _PutText("0.0", text, &length);
    text[0] = uint8_t(length);
    return;
  }
  double x = value;
  if (value < 0.0f) {
    text[++length] = '-';
    x = -x;
  }
  // No exponent fits an infinity; it gets a word of its own.
  if (std::isinf(x)) {
    _PutText("INF", text, &length);
    text[0] = uint8_t(length);
    return;
  }

  int e = int(std::log(x) / kLn10);
  double m = (x + 5.0 * _PowerOfTen(e - kDigits)) * _PowerOfTen(-e);

  if (e >= kLowestFixedExponent && e <= kHighestFixedExponent) {
    if (e < 0) {
      m *= _PowerOfTen(e);
      e = 0;
    }
    for (int position = 0; position < kDigits; ++position) {
      int d = int(m);
      _PutDigit(d, text, &length);
      m = (m - d) * 10.0;
      if (position == e) text[++length] = '.';
    }
  } else {
    int d = int(m);
    _PutDigit(d, text, &length);
    text[++length] = '.';
    for (int place = 1; place < kDigits; ++place) {
      m = (m - d) * 10.0;
      d = int(m);
      _PutDigit(d, text, &length);
    }
    text[++length] = 'e';
    if (e < 0) {
      text[++length] = '-';
      e = -e;
    } else {
      text[++length] = '+';
    }
    if (e > 9) text[++length] = uint8_t('0' + e / 10);
    text[++length] = uint8_t('0' + e % 10);
  }
  text[0] = uint8_t(length);
}
