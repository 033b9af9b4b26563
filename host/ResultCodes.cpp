// The meanings of the result codes a filter run can end with, for messages.
#include <iterator>

#include "host/Host.h"

namespace {

// The meaning points at a string literal, so nothing has to free it.
struct CodeMeaning {
  OSErr code;
  const char* meaning;
};

// Order matters only if two names share a value: the search takes the first match. A code needs no
// entry to be reported, only to be explained.
constexpr CodeMeaning kMeanings[] = {
    {noErr, "no error"},
    {dirFulErr, "folder full"},
    {dskFulErr, "disk full"},
    {nsvErr, "no such volume"},
    {ioErr, "input/output error"},
    {bdNamErr, "bad file name"},
    {fnOpnErr, "file not open"},
    {eofErr, "end of file"},
    {posErr, "position before the start of the file"},
    {tmfoErr, "too many files open"},
    {fnfErr, "file not found"},
    {wPrErr, "volume write-protected"},
    {fLckdErr, "file locked"},
    {dupFNErr, "file already exists"},
    {opWrErr, "file already open for writing"},
    {paramErr, "bad parameter"},
    {rfNumErr, "bad file reference number"},
    {permErr, "permission denied"},
    {wrPermErr, "write permission denied"},
    {dirNFErr, "folder not found"},
    {memFullErr, "memory full"},
    {nilHandleErr, "null handle"},
    {memWZErr, "block already released"},
    {userCanceledErr, "user cancelled"},
    {resNotFound, "resource not found"},
    {filterBadParameters, "unknown selector"},
    {filterBadMode, "image mode not supported"},
};

}  // namespace

// The number comes first whether or not the code is known: fnfErr gives "-43 (file not found)",
// while a code without an entry gives just its digits.
std::string HostResultText(OSErr code) {
  std::string text = std::to_string(code);
  // A linear search is enough for a table this short, and the entries need no sorting.
  for (const CodeMeaning& m : kMeanings)
    if (m.code == code) return text + " (" + m.meaning + ")";
  return text;
}
