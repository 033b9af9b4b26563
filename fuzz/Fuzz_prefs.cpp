// The preferences load and save on a file of any content and length: the
// strings loaded are terminated and within their buffers, the file comes
// back at least as long as it was, and nothing is leaked.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness/preferences/Preferences.h"
#include "harness/util/Strings.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/Folders.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    // Under $TMPDIR, which scripts/fuzz.sh points at its working folder.
    const char* root = std::getenv("TMPDIR");
    std::string made = std::string(root && root[0] ? root : "/tmp") + "/prefs-XXXXXX";
    std::vector<char> pattern(made.begin(), made.end());
    pattern.push_back(0);
    return std::string(mkdtemp(pattern.data()) ? pattern.data() : "/tmp");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/" + kPrefsFileName;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  TBSetPreferencesFolder(Folder().c_str());
  const long blocks = TBLiveBlockCount();
  std::unique_ptr<ImageInfo> info(new ImageInfo());
  PrefsFile file;
  _LoadPreferences(info.get(), &file);
  for (char* entry : info->strings)
    if (entry && std::strlen(entry) >= size_t(kCStringBufferSize)) __builtin_trap();
  _SavePreferences(info.get(), &file);
  if (TBLiveBlockCount() != blocks) __builtin_trap();
  FILE* back = std::fopen(path.c_str(), "rb");
  if (back) {
    std::fseek(back, 0, SEEK_END);
    long length = std::ftell(back);
    std::fclose(back);
    if (length < long(size) || length < kPrefsFileSize) __builtin_trap();
  }
  return 0;
}
