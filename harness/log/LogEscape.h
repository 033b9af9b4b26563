// Private to the log: Mac Roman text escaped for the HTML page.
#pragma once

#include <cstddef>

#include "toolbox/core/MacTypes.h"

// Appends each byte's entity or the byte itself to an empty escaped string,
// each piece cut so that the result never passes 255 bytes.
void _EscapeHTML(const unsigned char* text, size_t length, Str255 escaped);
