// Mac Roman, the encoding of descriptor text and of the filter's strings, to
// and from UTF-8, the encoding of action files, through the toolbox's table.
#include <cstdio>

#include "host/descriptor/Descriptor.h"
#include "toolbox/core/MacRoman.h"

namespace {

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
  if (c == 0) {
    *out = 0;
    return true;
  }
  *out = TBUnicodeToMacRoman(uint32_t(c));
  return *out != 0;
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
    AppendUtf8(char32_t(TBMacRomanToUnicode(b)), &utf8);
  }
  return utf8;
}
