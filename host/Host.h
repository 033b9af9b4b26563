// The host library: loads a filter module, binds a document to it and drives
// a run through the module's selectors, answering the row exchange, progress
// and cancel calls. A run changes the document only when it succeeds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/DocumentBuffer.h"
#include "pluginapi/PIFilter.h"

// What an extra plane (one after the colour planes) of a document holds.
enum HostExtraKind : uint8_t {
  kHostExtraAlpha,               // transparency, 0 fully transparent
  kHostExtraPremultipliedAlpha,  // transparency the colour samples are already multiplied by
  kHostExtraChannel,             // a spot or other channel, not transparency
};

// What the file a document came from said beyond its samples, which a writer
// of the same type keeps where it can.
struct HostFileTraits {
  uint16_t compression = 0;  // TIFF compression scheme; 0: the writer's own choice
  uint16_t predictor = 0;    // TIFF differencing predictor; 0: none
  int32_t photometric = -1;  // TIFF colour model of a min-is-white or multichannel file; -1: none
  bool iccLab = false;       // TIFF Lab in the ICC encoding rather than CIELab
  std::string type;          // the type the file was read as, by its first extension (".png"); "" for none
};

// What a file says of the picture beside its samples, carried to an output
// type that holds it.
struct HostMetadata {
  double xDpi = 0;  // pixels per inch; 0 when the file says none
  double yDpi = 0;
  std::vector<uint8_t> icc;   // the ICC profile as stored
  std::vector<uint8_t> exif;  // Exif as its TIFF-structured block ("MM\0*" or "II*\0"), without JPEG's "Exif\0\0"
  uint16_t orientation = 0;   // TIFF's orientation tag, 1 to 8; 0 when the file has none
};

// An image as the host holds it: rows top to bottom, samples interleaved by
// pixel, 8-bit samples 0..255, 16-bit samples native-endian on 0..32768,
// 32-bit samples floats on 0..1. CMYK holds 255 for no ink at 8 bits and 0
// for no ink at 16 bits; Lab has a and b centred at 128 and 16384.
struct HostDocument {
  int32_t width = 0;
  int32_t height = 0;
  int16_t planes = 0;     // colour planes first, then extra planes
  int16_t imageMode = 0;  // plugInMode...
  int32_t depth = 8;      // bits per sample: 8, 16 or 32
  HostSamples samples;
  HostSamples selection;  // one byte a pixel, 255 fully selected; empty for none
  std::string filePath;            // the file the document came from; "" for none
  // One entry per extra plane; empty: the first extra plane is transparency.
  // When the first is not, a run hands the filter an opaque transparency
  // plane in front of the extra planes, so that it whitens no pixel.
  std::vector<HostExtraKind> extraKinds;
  HostFileTraits fileTraits;
  HostMetadata metadata;
  // For 16-bit samples read from a 0..65535 file, one bit a sample (sample i
  // at bit i % 8 of byte i / 8): most host values stand for two file samples,
  // and a set bit says the file held the one the writer would not choose. So
  // a sample that comes back unchanged is written back bit for bit. Empty
  // when the file's samples were not kept.
  std::vector<uint8_t> fileSampleBits;
};

// The largest width or height: the filter rectangle is held in 16 bits.
constexpr int32_t kHostMaxDimension = 32767;

int32_t HostBytesPerSample(const HostDocument* doc);
// The colour planes of the document's mode (all planes for multichannel);
// 0 for a mode without a plane grouping.
int16_t HostColorPlanes(const HostDocument* doc);
size_t HostRowBytes(const HostDocument* doc);
// Sizes the document and fills it with zero samples; false when the memory is
// refused or a dimension is out of range.
bool HostInitDocument(HostDocument* doc, int32_t width, int32_t height, int16_t planes, int16_t imageMode,
                      int32_t depth);
// A cap on the samples' bytes of any document (unlimited unless set): a larger
// one is refused as memory would be. The fuzz targets set it, so that a file
// that validly describes a huge image does not stand for a fault.
void HostSetDocumentLimit(uint64_t bytes);
// The same without the samples, for a reader that adds them row by row as it
// decodes, so that a damaged file never costs the memory its header claims.
bool HostShapeDocument(HostDocument* doc, int32_t width, int32_t height, int16_t planes, int16_t imageMode,
                       int32_t depth);

// A loaded filter module and the data word the host keeps for it over the
// module's life.
struct HostModule;

// Loads the module at path and finds its entry point; on failure returns null
// and leaves the reason (the dynamic loader's text) in *error.
HostModule* HostLoadModule(const char* path, std::string* error);
// Releases the plug-in's state block held in the data word, then unloads.
void HostUnloadModule(HostModule* module);
intptr_t* HostModuleDataWord(HostModule* module);

// Hooks that let tests watch and steer a run.
struct HostRunHooks {
  std::function<void(int32_t done, int32_t total)> onProgress;  // every progressProc call
  int32_t abortFromCall = 0;      // abortProc answers true from its nth call on (1 = first); 0 off
  int32_t failAdvanceAtCall = 0;  // the nth advanceState call returns failAdvanceCode; 0 off
  OSErr failAdvanceCode = userCanceledErr;
};

struct HostRunOptions {
  bool useAdvanceState = true;  // false: the host calls continue until nothing is requested
  bool callParameters = false;  // call the parameters selector before prepare
  bool showProgress = false;    // draw a progress bar on stderr
  bool hasFilterRect = false;   // false: the whole document
  Rect filterRect{};
  // Scripting: handed to the filter as they are; owned by the caller.
  PIDescriptorParameters* descriptorParameters = nullptr;
  HandleProcs* handleProcs = nullptr;
  HostRunHooks* hooks = nullptr;
  // true: HostRunFilter works in the document's own samples instead of a
  // copy where it can (no selection to blend, no opaque plane to add), so a
  // failed or cancelled run may leave some rows of the result in them. For a
  // caller that drops the document after a failure, as the command line does.
  bool resultInPlace = false;
  // true: the selection still goes to the filter as its mask, but the result
  // is taken unblended, for a host that applies the selection itself (GIMP
  // merges a filter's result through its own selection).
  bool callerBlendsSelection = false;
};

// What the host saw of a run.
struct HostRunCounts {
  int32_t continueCalls = 0;
  int32_t advanceCalls = 0;
  int32_t progressCalls = 0;
  int32_t abortCalls = 0;
};

// Runs the filter on the document in a real host's order: parameters (when
// asked), prepare, start, continue until nothing more is requested, finish.
// Ctrl-C during the run cancels it. Returns the first non-zero code, or 0; the
// document receives the result only on 0. counts may be null.
OSErr HostRunFilter(HostModule* module, HostDocument* doc, const HostRunOptions* options, HostRunCounts* counts);

// One document bound to a module for one run, for callers that drive the
// selectors themselves. The session keeps the FilterRecord, the row buffers
// and a working copy of the document; it copies the options, but the hooks
// and scripting blocks they point at must outlive it.
struct HostSession;

// Fills the FilterRecord from the document. Null with *error set when the
// filter rectangle lies outside the document (paramErr) or memory is short.
HostSession* HostOpenSession(HostModule* module, const HostDocument* doc, const HostRunOptions* options, OSErr* error);
FilterRecord* HostSessionRecord(HostSession* session);
// Calls the module's entry point once; returns the code it stored.
OSErr HostCallSelector(HostSession* session, int16_t selector);
// What advanceState does: takes outData back into the working copy for the
// area it was handed out for, then fills inData, outData and maskData for the
// areas now requested. paramErr for a request outside the document.
OSErr HostExchangeRows(HostSession* session);
const HostRunCounts* HostSessionCounts(const HostSession* session);
// Hands the working copy to the document (the host does this after a run that
// returned 0). With a selection, each sample is blended between the
// document's own and the filtered one by the selection byte / 255, unless
// the options leave that to the caller.
void HostTakeResult(HostSession* session, HostDocument* doc);
// Releases the session and the parameters handle the filter left in it.
void HostCloseSession(HostSession* session);

// Ctrl-C handling. While installed, SIGINT, SIGTERM and SIGHUP only set a
// flag, which abortProc and advanceState report as a cancel. Installs nest;
// the outermost install clears the flag and the last removal restores the
// previous handlers.
void HostInstallInterruptHandler(void);
void HostRemoveInterruptHandler(void);
bool HostInterrupted(void);
// The first of those signals that arrived, 0 for none.
int HostInterruptSignal(void);
// While true, one of them ends a blocked system call (EINTR) instead of
// letting it go on: for reading input from a pipe that may never be written.
void HostInterruptsEndBlockedCalls(bool end);

// "-108 (memory full)"; a code without a known meaning is given as a number.
std::string HostResultText(OSErr code);

// A message for the terminal: control characters (which a damaged file or a
// file name may carry) become \xHH, so that a message stays one line and
// cannot steer the terminal.
std::string HostPrintableText(const std::string& text);

const char* HostVersion(void);
// The file name of the module built with the host.
const char* HostDefaultModuleName(void);
