// Image files in and out of the host's document: PNG, TIFF, JPEG, PGM and
// PPM. The format of an input is told by its first bytes, that of an output
// by its extension. Errors are one line that names the file: "in.pgm: the
// pixel data is cut short".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Host.h"

// Reads the file whole into doc. What the user should know about the reading
// (a palette image expanded to RGB, say) goes to notes as lines that name the
// file, or, when notes is null, to stderr.
bool ReadImageFile(const std::string& path, HostDocument* doc, std::string* error,
                   std::vector<std::string>* notes = nullptr);
// Input from a pipe is read in pieces: a PNM file up to the length its header
// declares, any other type up to this many bytes (2 GiB unless set), so that
// an endless pipe cannot fill the memory.
constexpr uint64_t kDefaultPipeInputLimit = uint64_t(2) << 30;
void SetPipeInputLimit(uint64_t bytes);
// Tells before a run whether the document can be written to path: a known
// output type that holds the document's mode, depth and extra planes, and a
// folder to write into. A type that cannot hold them is refused with a
// message naming the types that can.
bool CheckImageOutput(const std::string& path, const HostDocument& doc, std::string* error);
// Tells whether a file can be written at path: path is no folder, and its
// folder exists and may be written into.
bool CheckWritablePlace(const std::string& path, std::string* error);
// Writes a temporary file beside path and renames it into place, so that path
// is either untouched or complete; nothing is left behind on failure.
bool WriteImageFile(const std::string& path, const HostDocument& doc, std::string* error);
struct ImageCodec;
// Writes doc with codec (for the extension ext) to fd, flushes it to the disk
// and closes fd. A full disk is told as "no space left on the device (path)",
// whatever the codec's library called it; other faults as "path: why".
bool WriteImageToDescriptor(int fd, const ImageCodec* codec, const std::string& ext, const std::string& path,
                            const HostDocument& doc, std::string* error);
// True when both paths name one file: an existing one (also through links),
// or one yet to be made under the same name.
bool IsSameFile(const std::string& a, const std::string& b);

// "16-bit RGB with an alpha plane", "8-bit CMYK", "8-bit multichannel (5 planes)".
std::string DescribeDocument(const HostDocument& doc);

// 16-bit samples: files run 0..65535, the host 0..32768, rounded to nearest.
uint16_t HostSampleFromFile16(uint32_t fileSample, uint32_t maxValue);
uint16_t FileSampleFromHost16(uint16_t hostSample);
// The same, keeping in doc->fileSampleBits which of the two file samples of
// a host value sample `index` of the document held (a reader of 0..65535
// samples), and giving it back when the host value is unchanged (a writer).
// The first call of a reader makes room for the bits; without them (or out
// of memory) the plain mapping is used.
uint16_t HostSampleFromFile16Kept(uint32_t fileSample, HostDocument* doc, size_t index);
uint16_t FileSampleFromHost16Kept(uint16_t hostSample, const HostDocument& doc, size_t index);
