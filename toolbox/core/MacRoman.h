// Mac Roman, the character set of the plug-in's text, against Unicode: for
// finding a character's glyph and for taking typed text from the window
// system.
#pragma once

#include <cstdint>

// Exported for the hosts, which turn descriptor text to and from UTF-8 with
// the same table.
extern "C" {

uint32_t TBMacRomanToUnicode(uint8_t c);
// 0 when the character has no place in Mac Roman.
uint8_t TBUnicodeToMacRoman(uint32_t code);

}  // extern "C"
