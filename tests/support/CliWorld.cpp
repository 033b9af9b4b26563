// Private folders for runs of the command line.
#include "tests/support/CliWorld.h"

#include <algorithm>
#include <filesystem>

namespace testsupport {

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ProgramSpec CliWorld::Launch(const std::vector<std::string>& args) const {
  ProgramSpec launch;
  launch.args.push_back(TESSIVAR_CLI_PATH);
  for (const auto& a : args) launch.args.push_back(a);
  launch.setEnv = {{"TMPDIR", scratch.path()}, {"TESSIVAR_PREFS", prefs.path()}};
  // The command line runs as on a machine without a window system, so a
  // developer's desktop does not change what the tests see.
  launch.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return launch;
}

ProgramSpec CliWorld::Launch(std::initializer_list<std::string> args) const {
  return Launch(std::vector<std::string>(args));
}

std::string CliWorld::prefsFile() const { return prefs.file("ZEPKpref"); }

}  // namespace testsupport
