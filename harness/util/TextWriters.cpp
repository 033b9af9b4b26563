// The plain-text writers: one item at the file's mark, then a tab and a
// carriage return when asked, each piece its own File Manager write.
#include <cstring>

#include "toolbox/core/Files.h"
#include "toolbox/core/TextUtils.h"
#include "harness/util/Strings.h"

namespace {

constexpr char kFieldEnd = 9;  // tab
constexpr char kLineEnd = 13;  // carriage return: Mac text has no line feed

OSErr _WriteBytes(int16_t refNum, const void* bytes, long count) {
  if (count == 0) return noErr;
  return FSWrite(refNum, &count, bytes);
}

// The item's text has been written (or failed with itemErr); the tab and the
// carriage return follow only while nothing has failed.
int _WriteEnds(int16_t refNum, OSErr itemErr, Boolean tab, Boolean cr) {
  if (itemErr != noErr) return itemErr;
  if (tab) {
    OSErr err = _WriteBytes(refNum, &kFieldEnd, 1);
    if (err != noErr) return err;
  }
  if (cr) return _WriteBytes(refNum, &kLineEnd, 1);
  return noErr;
}

}  // namespace

int WriteStr(int16_t refNum, ConstStr255Param item, Boolean tab, Boolean cr) {
  return _WriteEnds(refNum, _WriteBytes(refNum, item + 1, item[0]), tab, cr);
}

int WriteCString(int16_t refNum, const char* item, Boolean tab, Boolean cr) {
  OSErr err = noErr;
  if (item) err = _WriteBytes(refNum, item, long(std::strlen(item)));
  return _WriteEnds(refNum, err, tab, cr);
}

int WriteVal(int16_t refNum, int32_t item, Boolean tab, Boolean cr) {
  Str255 text;
  NumToString(item, text);
  return WriteStr(refNum, text, tab, cr);
}

int WriteReal(int16_t refNum, float item, Boolean tab, Boolean cr) {
  Str255 text;
  RealToString(item, text);
  return WriteStr(refNum, text, tab, cr);
}
