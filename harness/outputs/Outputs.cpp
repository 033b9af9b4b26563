// The run's output settings, written under the names of the key-name table:
// one tab-separated line of the output-parameter file at the output path,
// and entries of the HTML log derived from the same path.
#include "harness/outputs/Outputs.h"

#include <cstring>

#include "harness/log/HTMLLog.h"
#include "harness/settings/KeyNames.h"
#include "toolbox/core/Files.h"
#include "harness/util/Paths.h"
#include "harness/util/Strings.h"

namespace {

constexpr OSType kOutputCreator = FourCC('t', 't', 'x', 't');
constexpr OSType kOutputFileType = FourCC('T', 'E', 'X', 'T');
constexpr char kNotSaved[] = "<not_saved>";

// One output setting with its key, type and number already in the machine's byte order, so the
// writers below can compare and print the fields directly.
struct Output {
  OSType key;
  OSType type;
  SPValue value;
};

// Outputs lie after the inputs in the block's settings: with 3 inputs, output 0 is setting 3. The
// type is swapped first because it decides how the value is read. A path is a pointer, so it is
// taken as it stands, and the block must outlive the result.
Output _OutputAt(SPBlock* block, int32_t j) {
  const SPSetting* setting = SPSettingAt(block, CountSPInputs(block) + j);
  Output output;
  output.key = _ByteSwapOSType(setting->key);
  output.type = _ByteSwapOSType(setting->type);
  if (output.type == kSPTypePath)
    output.value.s = setting->value.s;
  else if (output.type == kSPTypeFloat)
    output.value.f = _ByteSwapFloat(setting->value.f);
  else
    output.value.l = _ByteSwapLong(setting->value.l);
  return output;
}

// The integer part of the unit slot; an uncalibrated run (or a slot no unit
// index could come from) measures in inches.
int32_t _UnitIndex(ImageInfo* info) {
  float unit = info->values[kSlotUnitIndex].f;
  // Written as a negated range test so that a NaN also fails it and falls back to inches. The test
  // comes before the cast because converting an out-of-range float to an integer is undefined. A
  // slot of -0.5 passes, truncates to 0 and still ends as inches below.
  if (!(unit > -1.0f && unit < float(kUnitIndexCount))) return kUnitIndexInches;
  int32_t index = int32_t(unit);
  if (index == 0 || info->values[kSlotPixelSize].f == 0.0f) return kUnitIndexInches;
  return index;
}

// The document's full path, or "<not_saved>" when it has no file.
void _DocumentPath(ImageInfo* info, char* path) {
  // Emptied first, so that the test at the end also catches the case where no file spec was there
  // to fill it.
  path[0] = 0;
  FilterRecord* fr = info->filterRecord;
  if (fr && fr->documentInfo && fr->documentInfo->fileSpec)
    FSSpecToCString(fr->documentInfo->fileSpec, path, kCStringBufferSize);
  if (path[0] == 0) DuplicateCString(kNotSaved, path, kCStringBufferSize);
}

void _CStringToPString(const char* text, Str255 out) {
  // The cap of 255 keeps the length within the one length byte; longer text is cut.
  size_t length = strnlen(text, 255);
  out[0] = uint8_t(length);
  std::memcpy(out + 1, text, length);
}

void _AppendCString(Str255 text, const char* tail) {
  Str255 piece;
  _CStringToPString(tail, piece);
  ConcatPStrings(text, piece, text);
}

// Creates the file only when opening reports it missing; any other error goes straight back. A
// failed creation is tried once more after a delete, and the last open gives the final verdict.
int32_t _OpenOutputFile(const char* path, int16_t* refNum) {
  int32_t lines = 0;
  int32_t err = FSOpenAndAppendPath(path, refNum, &lines);
  if (err != fnfErr) return err;
  if (FSCreatePath(path, kOutputCreator, kOutputFileType) != noErr) {
    FSDeletePath(path);
    FSCreatePath(path, kOutputCreator, kOutputFileType);
  }
  return FSOpenAndAppendPath(path, refNum, &lines);
}

// The name and units buffers belong to the caller and are refilled by the lookup for each output.
// An output whose key has no name is left out entirely.
void _WriteOutputFile(SPBlock* block, const char* path, const char* documentPath, int32_t unitIndex, char* name,
                      char* units) {
  int16_t refNum = 0;
  if (_OpenOutputFile(path, &refNum) != noErr) return;
  int32_t count = CountSPOutputs(block);
  for (int32_t j = 0; j < count; ++j) {
    Output output = _OutputAt(block, j);
    if (_LookupParamKeyName(output.key, name, units, unitIndex) != noErr) continue;
    // This is the one branch that ends the line, so an output after the stamp would start a new
    // one.
    if (output.key == kKeyDateTimeStamp) {
      WriteCString(refNum, documentPath, true, false);
      WriteCString(refNum, name, false, true);
      continue;
    }
    // An empty name or unit adds no column.
    if (name[0]) WriteCString(refNum, name, true, false);
    if (output.type == kSPTypeBool)
      WriteCString(refNum, output.value.l ? "TRUE" : "FALSE", true, false);
    else if (output.type == kSPTypeFloat)
      WriteReal(refNum, output.value.f, true, false);
    else if (output.type == kSPTypePath)
      WriteCString(refNum, output.value.s ? output.value.s : "NULL", true, false);
    else
      WriteVal(refNum, output.value.l, true, false);
    if (units[0]) WriteCString(refNum, units, true, false);
  }
  FSClose(refNum);
}

void _WriteLogEntries(ImageInfo* info, SPBlock* block, const char* documentPath, int32_t unitIndex, char* name,
                      char* units) {
  int32_t count = CountSPOutputs(block);
  for (int32_t j = 0; j < count; ++j) {
    Output output = _OutputAt(block, j);
    if (_LookupParamKeyName(output.key, name, units, unitIndex) != noErr) continue;
    Str255 label, unitText;
    _CStringToPString(name, label);
    _AppendCString(label, " ");
    _CStringToPString(units, unitText);

    if (output.key == kKeyDateTimeStamp) {
      // The document path becomes an entry of its own, ahead of the stamp's label.
      LogCString(info, documentPath);
      if (_OpenAndAppendIndexHTML(info) == noErr) LogText(info, label);
    } else if (output.type == kSPTypeBool) {
      // The label already ends in a space, so a name "Saved" gives "Saved  TRUE" with two spaces.
      _AppendCString(label, output.value.l ? " TRUE" : " FALSE");
      if (_OpenAndAppendIndexHTML(info) == noErr) LogText(info, label);
    } else if (output.type == kSPTypeFloat) {
      LogLabelReal(info, label, output.value.f, unitText);
    } else if (output.type == kSPTypePath) {
      if (output.value.s) {
        _AppendCString(label, " ");
        _AppendCString(label, output.value.s);
      } else {
        _AppendCString(label, " NULL");
      }
      if (_OpenAndAppendIndexHTML(info) == noErr) LogText(info, label);
    } else {
      LogLabelVal(info, label, output.value.l, unitText);
    }
  }
}

}  // namespace

void _WriteRunOutputs(ImageInfo* info, SPBlock* block) {
  const char* outputPath = info->strings[kStringOutputPath];
  if (!outputPath) return;
  if (CountSPOutputs(block) > 0) {
    char* documentPath = AllocateCString(kCStringBufferSize);
    char* name = AllocateCString(kCStringBufferSize);
    char* units = AllocateCString(kCStringBufferSize);
    if (documentPath && name && units) {
      _DocumentPath(info, documentPath);
      int32_t unitIndex = _UnitIndex(info);
      // An empty path skips the parameter file but not the log entries, whereas a null path has
      // already returned above.
      if (outputPath[0]) _WriteOutputFile(block, outputPath, documentPath, unitIndex, name, units);
      _WriteLogEntries(info, block, documentPath, unitIndex, name, units);
    }
    DisposeCString(documentPath);
    DisposeCString(name);
    DisposeCString(units);
  }
  // Reached even when the block has no outputs, so a page opened earlier in the run still gets its
  // closing lines; with no page open it does nothing.
  _CloseIndexHTML();
}
