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

ProgramSpec CliWorld::Spec(const std::vector<std::string>& args) const {
  ProgramSpec spec;
  spec.args.push_back(TESSIVAR_CLI_PATH);
  for (const auto& a : args) spec.args.push_back(a);
  spec.setEnv = {{"TMPDIR", scratch.path()}, {"TESSIVAR_PREFS", prefs.path()}};
  // The command line runs as on a machine without a window system, so a
  // developer's desktop does not change what the tests see.
  spec.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return spec;
}

ProgramSpec CliWorld::Spec(std::initializer_list<std::string> args) const {
  return Spec(std::vector<std::string>(args));
}

std::string CliWorld::prefsFile() const { return prefs.file("ZEPKpref"); }

}  // namespace testsupport
