// The numbers of the command line's lists (--levels, --rect).
#pragma once

#include <cstdint>
#include <string>

// An optional minus sign, then decimal digits, within 32 bits; nothing else
// (no blanks, no plus sign). False for anything else.
bool ParseWholeNumber(const std::string& text, int32_t* value);
