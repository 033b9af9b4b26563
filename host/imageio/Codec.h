// The interface every image file format implements, and the table of them.
#pragma once

#include <cstdio>
#include <string>

#include "host/Host.h"

struct ImageCodec {
  const char* name;
  const char* const* extensions;  // lower case with the dot, ended by null
  // True when the file's first bytes are this format's.
  bool (*recognise)(const uint8_t* head, size_t count);
  // Decodes the whole file; *error says what was wrong, without the file name.
  bool (*read)(FILE* file, HostDocument* doc, std::string* error);
  // Whether the document's mode and depth can be written with this extension.
  bool (*canWrite)(const HostDocument& doc, const std::string& extension, std::string* error);
  bool (*write)(FILE* file, const HostDocument& doc, const std::string& extension, std::string* error);
};

extern const ImageCodec kPnmCodec;

// Every codec, ended by null.
const ImageCodec* const* ImageCodecs();
