// The command line's choice of where the filter works: the rectangle of
// --rect and the selection of --mask.
#pragma once

#include <string>

#include "host/Host.h"

// A rectangle as given on the command line, before it is checked against
// the image.
struct CliArea {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
};

// "TOP,LEFT,BOTTOM,RIGHT": four whole numbers, bottom and right exclusive;
// or ImageMagick's "WIDTHxHEIGHT+X+Y".
// False with a one-line message otherwise.
bool ParseArea(const std::string& text, CliArea* area, std::string* error);
// The area as the filter rectangle: false with a one-line message when it is
// empty or reaches outside the document.
bool AreaToFilterRect(const CliArea& area, const HostDocument& doc, Rect* rect, std::string* error);
// Reads the selection from an 8-bit greyscale image of the document's size
// (255 selected, 0 not) into doc->selection. False with a one-line message
// that names the file otherwise.
bool ReadMaskFile(const std::string& path, HostDocument* doc, std::string* error);
