// Mac Roman, the encoding of descriptor text and of the filter's strings, to
// and from UTF-8, the encoding of action files. The low half is ASCII; the
// table gives the Unicode character of each byte of the high half.
#include <cstdio>

#include "host/descriptor/Descriptor.h"

namespace {

constexpr char32_t kHighHalf[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // 0xA8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // 0xB0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // 0xF8
};

constexpr char32_t kFirstNonAscii = 0x80;
// Characters that the message names only by number, so that it stays one
// printable line: the C1 controls below the first, and the two separators.
constexpr char32_t kFirstPrintableLatin1 = 0xA0;
constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

// One character from s at *pos; false for a byte sequence that is not
// shortest-form UTF-8 of a scalar value.
bool DecodeUtf8(const std::string& s, size_t* pos, char32_t* out) {
  auto byte = [&](size_t i) { return uint8_t(s[i]); };
  uint8_t lead = byte(*pos);
  size_t extra;
  char32_t c, least;
  if (lead < 0x80) {
    *out = lead;
    ++*pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return false;
  }
  if (s.size() - *pos <= extra) return false;
  for (size_t i = 1; i <= extra; i++) {
    uint8_t b = byte(*pos + i);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  *pos += extra + 1;
  *out = c;
  return true;
}

bool ToMacRoman(char32_t c, uint8_t* out) {
  if (c < kFirstNonAscii) {
    *out = uint8_t(c);
    return true;
  }
  for (int i = 0; i < 128; i++) {
    if (kHighHalf[i] == c) {
      *out = uint8_t(kFirstNonAscii + i);
      return true;
    }
  }
  return false;
}

std::string NoMacRomanForm(char32_t c) {
  char code[16];
  snprintf(code, sizeof code, "U+%04X", unsigned(c));
  std::string message = "the character ";
  bool breaksLine = c == kLineSeparator || c == kParagraphSeparator;
  if (c >= kFirstPrintableLatin1 && !breaksLine) {
    message += '\'';
    AppendUtf8(c, &message);
    message += "' (";
    message += code;
    message += ')';
  } else {
    message += code;
  }
  return message + " has no Mac Roman form";
}

}  // namespace

bool HostUtf8ToMacRoman(const std::string& utf8, std::string* macRoman, std::string* error) {
  std::string converted;
  converted.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c;
    if (!DecodeUtf8(utf8, &pos, &c)) {
      *error = "the text is not valid UTF-8 (at byte " + std::to_string(pos) + ")";
      return false;
    }
    uint8_t b;
    if (!ToMacRoman(c, &b)) {
      *error = NoMacRomanForm(c);
      return false;
    }
    converted.push_back(char(b));
  }
  macRoman->swap(converted);
  return true;
}

std::string HostMacRomanToUtf8(const std::string& macRoman) {
  std::string utf8;
  utf8.reserve(macRoman.size());
  for (char ch : macRoman) {
    uint8_t b = uint8_t(ch);
    AppendUtf8(b < kFirstNonAscii ? char32_t(b) : kHighHalf[b - kFirstNonAscii], &utf8);
  }
  return utf8;
}
