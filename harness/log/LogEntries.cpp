// The log entries: escaped texts, labelled integers and reals, each ending in
// a "<br>" line so that every entry shows as one line of the page.
#include "harness/log/HTMLLog.h"
#include "harness/log/LogEscape.h"
#include "harness/util/Strings.h"

namespace {

constexpr int32_t kLoggedCStringBuffer = 256;  // 255 characters and the zero
const unsigned char kEmpty[] = {0};

void _Escape(ConstStr255Param text, Str255 escaped) {
  if (!text) text = kEmpty;
  _EscapeHTML(text + 1, text[0], escaped);
}

int32_t _EndEntry() { return WriteCString(HTMLlogfref, "<br>", false, true); }

}  // namespace

int32_t LogCString(ImageInfo* info, const char* text) {
  int32_t err = _OpenAndAppendIndexHTML(info);
  if (err != noErr) return err;
  char buffer[kLoggedCStringBuffer];
  DuplicateCString(text, buffer, kLoggedCStringBuffer);
  ConvertCStringToPString(buffer);
  Str255 escaped;
  _Escape(reinterpret_cast<unsigned char*>(buffer), escaped);
  // 255 escaped bytes and the zero fit the string's 256 bytes.
  ConvertPStringToCString(escaped);
  WriteCString(HTMLlogfref, reinterpret_cast<char*>(escaped), false, true);
  return _EndEntry();
}

int32_t LogText(ImageInfo* info, ConstStr255Param text) {
  int32_t err = _OpenAndAppendIndexHTML(info);
  if (err != noErr) return err;
  Str255 escaped;
  _Escape(text, escaped);
  WriteStr(HTMLlogfref, escaped, false, true);
  return _EndEntry();
}

int32_t LogLabelVal(ImageInfo* info, ConstStr255Param label, int32_t value, ConstStr255Param suffix) {
  int32_t err = _OpenAndAppendIndexHTML(info);
  if (err != noErr) return err;
  Str255 escaped;
  _Escape(label, escaped);
  WriteStr(HTMLlogfref, escaped, false, false);
  WriteVal(HTMLlogfref, value, false, true);
  _Escape(suffix, escaped);
  WriteStr(HTMLlogfref, escaped, false, true);
  return _EndEntry();
}

int32_t LogLabelReal(ImageInfo* info, ConstStr255Param label, float value, ConstStr255Param suffix) {
  int32_t err = _OpenAndAppendIndexHTML(info);
  if (err != noErr) return err;
  Str255 escaped;
  _Escape(label, escaped);
  WriteStr(HTMLlogfref, escaped, false, false);
  WriteReal(HTMLlogfref, value, false, false);
  _Escape(suffix, escaped);
  WriteStr(HTMLlogfref, escaped, false, true);
  return _EndEntry();
}
