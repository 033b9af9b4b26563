// Mac Roman, the character set of the plug-in's text, against Unicode: for
// finding a character's glyph and for taking typed text from the window
// system.
#pragma once

#include <cstdint>

namespace tb {

uint32_t MacRomanToUnicode(uint8_t c);
// 0 when the character has no place in Mac Roman.
uint8_t UnicodeToMacRoman(uint32_t code);

}  // namespace tb
