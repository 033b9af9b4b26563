// The record file's checks and the warning for stored levels outside their
// limits.
#include "host/cli/Safeguards.h"

#include <limits.h>
#include <sys/stat.h>

#include "host/Host.h"
#include "host/cli/Levels.h"
#include "host/imageio/ImageIO.h"
#include "toolbox/core/Folders.h"

namespace {

constexpr const char kPrefsFileName[] = "ZEPKpref";
constexpr int32_t kHighestLevel = 255;

// An empty result means that the toolbox found no Preferences folder, and CheckRecordFile then
// leaves out that comparison.
std::string PreferencesFile(const std::string& prefsDir) {
  if (!prefsDir.empty()) return prefsDir + "/" + kPrefsFileName;
  char folder[PATH_MAX];
  return TBPreferencesFolderPath(folder, sizeof folder) ? std::string(folder) + "/" + kPrefsFileName : "";
}

// Returns the first item with the key, or null. The pointer leads into action's own descriptor, so
// it holds only while that stays unchanged.
const HostDescriptorItem* Find(const HostAction& action, DescriptorKeyID key) {
  for (const HostDescriptorItem& item : action.descriptor)
    if (item.key == key) return &item;
  return nullptr;
}

}  // namespace

bool CheckRecordFile(const std::string& record, const std::string& input, const std::string& output,
                     const std::string& prefsDir, std::string* error) {
  if (IsSameFile(record, input) || IsSameFile(record, output)) {
    *error = "--record " + record + " names INPUT or OUTPUT; choose another name";
    return false;
  }
  std::string prefs = PreferencesFile(prefsDir);
  if (!prefs.empty() && IsSameFile(record, prefs)) {
    *error = "--record " + record + " names the shared preferences file; choose another name";
    return false;
  }
  struct stat info;
  // A record that does not exist yet passes over this block, and a folder is left to
  // CheckWritablePlace.
  if (stat(record.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    HostAction existing;
    std::string why;
    // The file type is tested before the file is read, because opening a named pipe to read it
    // could wait forever for a writer. The reader's own reason in why is dropped for the one
    // message below.
    if (!S_ISREG(info.st_mode) || !HostReadActionFile(record, &existing, &why)) {
      *error = "--record " + record + " exists and is not an action file; choose another name or remove it";
      return false;
    }
  }
  return CheckWritablePlace(record, error);
}

// Looks at the four levels in turn and gathers those out of range into a single line. Recorded
// values of 300 for level 1 and -5 for level 3, neither in replay, give "levels 1, 3 kept from an
// earlier run (300 -5) lie outside 0 to 255". A null replay means that no level was asked for.
std::vector<std::string> StoredLevelWarnings(const HostAction& recorded, const HostAction* replay) {
  std::string which, values;
  int count = 0;
  for (int i = 0; i < 4; i++) {
    const HostDescriptorItem* used = Find(recorded, kCliLevelKeys[i]);
    // Only whole numbers can be judged, since the integer field counts for this type alone.
    if (!used || used->type != typeInteger) continue;
    const HostDescriptorItem* asked = replay ? Find(*replay, kCliLevelKeys[i]) : nullptr;
    if (asked) continue;  // a level asked for has a warning of its own
    if (used->integer >= 0 && used->integer <= kHighestLevel) continue;
    which += (count ? ", " : "") + std::to_string(i + 1);
    values += (count ? " " : "") + std::to_string(used->integer);
    count++;
  }
  if (count == 0) return {};
  return {"warning: " + std::string(count == 1 ? "level " : "levels ") + which + " kept from an earlier run (" +
          values + ") " + (count == 1 ? "lies outside 0 to 255 and marks" : "lie outside 0 to 255 and mark") +
          " nothing; the levels used are listed above"};
}

int CancelExitCode(int cancelled) {
  // The signal is read once, so that the test and the sum use the same value.
  const int signal = HostInterruptSignal();
  return signal ? 128 + signal : cancelled;
}
