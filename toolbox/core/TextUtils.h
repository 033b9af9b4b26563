// Toolbox utilities for numbers as text: a 32-bit integer to its decimal form
// and back, both as length-prefixed strings.
#pragma once

#include "toolbox/core/MacTypes.h"

extern "C" {

// A minus sign for a negative number, then the digits without leading zeros;
// "0" for zero.
void NumToString(int32_t theNum, Str255 theString);

// An optional leading '-' or '+', then one digit per character. As on the
// original system the characters are not checked: each adds its low four
// bits as a digit (so "2:" reads as 30), and the sum wraps at 32 bits.
void StringToNum(ConstStr255Param theString, int32_t* theNum);

}  // extern "C"
