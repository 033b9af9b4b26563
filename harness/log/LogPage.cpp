// The log page: where its folder is, made with the page's head when the page
// is new, and opened so that a run's entries replace the closing lines of the
// last run; closed again with a rule and the closing lines.
#include <cstring>

#include "harness/log/HTMLLog.h"
#include "toolbox/core/FSSpecs.h"
#include "toolbox/core/Files.h"
#include "harness/util/Paths.h"
#include "harness/util/Strings.h"

int16_t HTMLlogfref = 0;

namespace {

constexpr int kStringLogPath = kStringOutputPath;
constexpr OSType kPageCreator = 0;
constexpr OSType kPageType = FourCC('T', 'E', 'X', 'T');
constexpr int16_t smSystemScript = -1;

constexpr char kFolderSuffix[] = "+HTML";
constexpr int32_t kFolderSuffixLength = 5;
constexpr char kPageName[] = ":index.html";

constexpr char kDocumentType[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">";
static_assert(sizeof kDocumentType - 1 == 102, "the document type line is 102 bytes");
const char* const kPageHead[] = {kDocumentType, "<html>", "<head>", "</head>", "<body>"};

// "</body>" and "</html>", each with its carriage return.
constexpr char kClosingLines[] = "</body>\r</html>\r";
constexpr long kClosingSize = 16;
static_assert(sizeof kClosingLines - 1 == kClosingSize, "the closing lines are 16 bytes");

void _WriteLine(int16_t refNum, const char* line) {
  Str255 text;
  size_t length = std::strlen(line);
  text[0] = uint8_t(length);
  std::memcpy(text + 1, line, length);
  WriteStr(refNum, text, false, true);
}

// The run's text goes over the closing lines that the last run left. A page
// that does not end in them (shorter, or changed by hand) is not written
// over: the text goes after its end.
void _PositionForAppend(int16_t refNum) {
  char tail[kClosingSize];
  long count = kClosingSize;
  if (SetFPos(refNum, fsFromLEOF, -kClosingSize) == noErr && FSRead(refNum, &count, tail) == noErr &&
      std::memcmp(tail, kClosingLines, kClosingSize) == 0) {
    SetFPos(refNum, fsFromLEOF, -kClosingSize);
    return;
  }
  SetFPos(refNum, fsFromLEOF, 0);
}

void _ReleasePaths(char* page, char* folder) {
  DisposeCString(page);
  DisposeCString(folder);
}

}  // namespace

int32_t _OpenAndAppendIndexHTML(ImageInfo* info) {
  if (HTMLlogfref != 0) return noErr;
  const char* logPath = info->strings[kStringLogPath];
  if (!logPath) return fnfErr;
  // Past this length neither path could be named, and the folder path would
  // not fit its buffer.
  int32_t length = int32_t(std::strlen(logPath));
  if (length > kLongestPath) return bdNamErr;

  char* page = AllocateCString(kCStringBufferSize);
  char* folder = AllocateCString(kCStringBufferSize);
  if (!page || !folder) {
    _ReleasePaths(page, folder);
    return memFullErr;
  }
  DuplicateCString(logPath, page, kCStringBufferSize);
  DuplicateCString(logPath, folder, kCStringBufferSize);

  // A dot in the first place is no extension; nor is one before the last colon.
  int32_t lastDot = 0, lastColon = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (logPath[i] == '.') lastDot = i;
    if (logPath[i] == ':') lastColon = i;
  }
  int32_t cut;
  if (lastDot > 0 && lastColon < lastDot) {
    page[lastDot] = 0;
    cut = lastDot;
  } else {
    ConcatCStrings(page, kFolderSuffix, page, kCStringBufferSize);
    ConcatCStrings(folder, kFolderSuffix, folder, kCStringBufferSize);
    cut = length + kFolderSuffixLength;
  }
  folder[cut] = ':';
  folder[cut + 1] = 0;
  ConcatCStrings(page, kPageName, page, kCStringBufferSize);

  int16_t refNum = 0;
  if (FSOpenPath(page, &refNum) == noErr) {
    _PositionForAppend(refNum);
    HTMLlogfref = refNum;
    _ReleasePaths(page, folder);
    return noErr;
  }

  FSSpec fileRef;
  CStringToFSSpec(folder, &fileRef);
  long folderID = 0;
  OSErr err = FSpDirCreate(&fileRef, smSystemScript, &folderID);
  if (err != noErr) {
    _ReleasePaths(page, folder);
    return err;
  }
  FSCreatePath(page, kPageCreator, kPageType);
  err = OSErr(FSOpenPath(page, &refNum));
  if (err != noErr) {
    _ReleasePaths(page, folder);
    return err;
  }
  for (const char* line : kPageHead) _WriteLine(refNum, line);
  HTMLlogfref = refNum;
  _ReleasePaths(page, folder);
  return noErr;
}

void _CloseIndexHTML(void) {
  if (HTMLlogfref == 0) return;
  _WriteLine(HTMLlogfref, "<hr>");
  _WriteLine(HTMLlogfref, "</body>");
  _WriteLine(HTMLlogfref, "</html>");
  FSClose(HTMLlogfref);
  HTMLlogfref = 0;
}
