// Image files in and out of the host's document. The format of an input is
// told by its first bytes, that of an output by its extension. Errors are one
// line that names the file: "in.pgm: the pixel data is cut short".
#pragma once

#include <string>

#include "host/Host.h"

bool ReadImageFile(const std::string& path, HostDocument* doc, std::string* error);
// Tells before a run whether the document can be written to path: a known
// output type that holds the document's mode and depth, and a folder to
// write into.
bool CheckImageOutput(const std::string& path, const HostDocument& doc, std::string* error);
// Writes a temporary file beside path and renames it into place, so that path
// is either untouched or complete; nothing is left behind on failure.
bool WriteImageFile(const std::string& path, const HostDocument& doc, std::string* error);
// True when both paths name one existing file (also through links).
bool IsSameFile(const std::string& a, const std::string& b);

// 16-bit samples: files run 0..65535, the host 0..32768, rounded to nearest.
uint16_t HostSampleFromFile16(uint32_t fileSample, uint32_t maxValue);
uint16_t FileSampleFromHost16(uint16_t hostSample);
