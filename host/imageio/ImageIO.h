// Image files in and out of the host's document: PNG, TIFF, JPEG, PGM and
// PPM. The format of an input is told by its first bytes, that of an output
// by its extension. Errors are one line that names the file: "in.pgm: the
// pixel data is cut short".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/Host.h"

// Reads the file whole into doc. What the user should know about the reading
// (a palette image expanded to RGB, say) goes to notes as lines that name the
// file, or, when notes is null, to stderr.
bool ReadImageFile(const std::string& path, HostDocument* doc, std::string* error,
                   std::vector<std::string>* notes = nullptr);
// Told as the rows of an image are read or written (done of total), for a
// progress bar; null for none. PNG, JPEG and TIFF tell it.
using ImageRowsHook = void (*)(int64_t done, int64_t total);
void SetImageRowsHook(ImageRowsHook hook);
// Input from a pipe is read in pieces: a PNM file up to the length its header
// declares, any other type up to this many bytes (2 GiB unless set), so that
// an endless pipe cannot fill the memory.
constexpr uint64_t kDefaultPipeInputLimit = uint64_t(2) << 30;
void SetPipeInputLimit(uint64_t bytes);
// The same from an open stream (standard input, say); name stands for the
// file in messages.
bool ReadImageStream(FILE* file, const std::string& name, HostDocument* doc, std::string* error,
                     std::vector<std::string>* notes = nullptr);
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
struct ImageWriteSpec;
// Writes doc with codec (in the form asked for) to fd, flushes it to the disk and
// closes fd. A full disk is told as "no space left on the device (path)",
// whatever the codec's library called it; other faults as "path: why".
bool WriteImageToDescriptor(int fd, const ImageCodec* codec, const ImageWriteSpec& wanted, const std::string& path,
                            const HostDocument& doc, std::string* error);
// What the command line asks of an output beyond its name.
struct ImageOutputSpec {
  std::string type;        // "png", "jpg"...; "" follows the name's extension (or, for "-", the input's type)
  int quality = 0;         // JPEG quality 1 to 100; 0 for the writer's own
  bool noClobber = false;  // never replace an existing file
  bool strict = false;     // refuse a document the type cannot hold instead of converting it
};

// Types by name without the dot: "png", "tif", "jpeg", "pgm"...
bool ImageTypeKnown(const std::string& type);
// "png, tif, tiff, jpg, jpeg, pbm, pgm, ppm, pnm, pam"
std::string KnownImageTypes();

// Before the input is read: the output's type is known and its folder can
// be written into; with noClobber, it does not exist yet. "-" (standard
// output) always passes.
bool CheckOutputName(const std::string& path, const ImageOutputSpec& wanted, std::string* error);

// How a document is made to fit the output's type: the steps, in order.
struct ImageOutputPlan {
  std::string extension;        // the type written, by extension
  std::vector<int> steps;       // FitStep values (see Fit.cpp)
  std::vector<std::string> said;  // one line for each change, naming the output
};
// Plans the output: its type, and the changes the document needs to fit it
// (16 bits to 8, CMYK and Lab to RGB, alpha or extra planes dropped, grey to
// RGB or RGB to grey) unless wanted.strict. False with a message naming the
// types that can hold the document when it cannot be made to fit.
bool PlanImageOutput(const std::string& path, const HostDocument& doc, const ImageOutputSpec& wanted,
                     ImageOutputPlan* plan, std::string* error);
// Makes the changes; returns the lines that tell of them.
std::vector<std::string> ApplyImageOutputPlan(const ImageOutputPlan& plan, HostDocument* doc);
// Writes the document in the planned type: atomically beside path (keeping
// the mode and group of a file it replaces), or to standard output for "-".
bool WriteImageFile(const std::string& path, const HostDocument& doc, const ImageOutputSpec& wanted,
                    std::string* error);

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
// The same for a run of count samples from sample `first` of the document:
// big-endian file samples on 0..65535 in, host samples (machine order) out,
// and back. The results are those of the single-sample calls.
void HostSamplesFromFile16Kept(const uint8_t* fileSamples, size_t count, HostDocument* doc, size_t first,
                               uint8_t* hostSamples);
void FileSamplesFromHost16Kept(const uint8_t* hostSamples, size_t count, const HostDocument& doc, size_t first,
                               uint8_t* fileSamples);
