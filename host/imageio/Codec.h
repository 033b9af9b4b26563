// The interface every image file format implements, the table of them, and
// the helpers the formats share.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/Host.h"

// How one output is to be written.
struct ImageWriteSpec {
  std::string extension;  // the output type, by extension (".ppm")
  int quality = 0;        // JPEG quality 1 to 100; 0 for the writer's own
};

struct ImageCodec {
  const char* name;
  const char* const* extensions;  // lower case with the dot, ended by null
  // True when the file's first bytes are this format's.
  bool (*recognise)(const uint8_t* head, size_t count);
  // Decodes the whole file; *error says what was wrong, without the file name.
  // notes receives one line for each thing the user should know about what
  // was read (a palette expanded, say), also without the file name.
  bool (*read)(FILE* file, HostDocument* doc, std::vector<std::string>* notes, std::string* error);
  // Whether the document's mode and depth can be written with this extension;
  // *error says why not, without naming the types that could.
  bool (*canWrite)(const HostDocument& doc, const std::string& extension, std::string* error);
  bool (*write)(FILE* file, const HostDocument& doc, const ImageWriteSpec& wanted, std::string* error);
};

extern const ImageCodec kPngCodec;
extern const ImageCodec kTiffCodec;
extern const ImageCodec kJpegCodec;
extern const ImageCodec kPnmCodec;
extern const ImageCodec kPnmPlainCodec;
extern const ImageCodec kPamCodec;

// The whole length a binary PGM or PPM declares, header and samples, once
// bytes hold its whole header; false until then (or for a damaged header).
bool PnmDeclaredLength(const uint8_t* bytes, size_t count, uint64_t* length);

// Tells the rows hook, if one is set, that done of total rows are through.
void ReportImageRows(int64_t done, int64_t total);

// Every codec, ended by null.
const ImageCodec* const* ImageCodecs();

// The document's colour model, from its mode.
enum ImageColour { kColourNone, kColourGrey, kColourRGB, kColourCMYK, kColourLab, kColourMultichannel };
ImageColour ColourOf(const HostDocument& doc);
// The host mode for a colour model and depth; -1 when there is none (32-bit
// CMYK, Lab or multichannel).
int16_t ModeFor(ImageColour colour, int32_t depth);
int16_t ExtraPlanes(const HostDocument& doc);
// True when the document's extra planes are exactly one transparency plane
// (its kinds empty or alpha): what PNG and similar formats hold.
bool HasOnlyAlpha(const HostDocument& doc);
