// The private GIMP of the tests: profile, environment and batch runs.
#include "tests/gimp/GimpWorld.h"


#include <cstdlib>
#include <filesystem>

namespace gimptest {

namespace {

// Both phrases must match GIMP's own wording exactly, or the verdicts count as zero.
constexpr const char* kStepSucceeded = "batch command executed successfully";
constexpr const char* kStepFailed = "batch command experienced an execution error";

// Counts matches that do not overlap, resuming after the end of each. The text sought must not be
// empty, or the search would never advance.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}

}  // namespace

// Makes a Script-Fu string literal: a"b becomes "a\"b". Backslashes are escaped too, so one in a
// path is not read as the start of an escape.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Prepares the profile on disk before any launch, since Launch only points GIMP at it through
// GIMP2_DIRECTORY.
GimpWorld::GimpWorld() {
  profile_ = home_.file("gimp-profile");
  std::filesystem::create_directories(profile_);
  // Folders GIMP writes its data into on quitting; missing, each costs a
  // complaint in the output.
  for (const char* folder : {"brushes", "dynamics", "gradients", "palettes", "patterns", "tool-presets", "plug-ins"})
    std::filesystem::create_directories(profile_ + "/" + folder);
  // The installed plug-in first, then GIMP's own (Script-Fu runs the batches).
  testsupport::WriteFileBytes(profile_ + "/gimprc", std::string("(plug-in-path \"") + TESSIVAR_GIMP_TEST_PLUGINS +
                                                        ":${gimp_plug_in_dir}/plug-ins\")\n");
}

// Only describes the run. RunBatch runs it to its end, while a test that must act on the open
// window starts it itself.
testsupport::ProgramSpec GimpWorld::Launch(const std::string& program, const std::vector<std::string>& args,
                                           const std::vector<std::pair<std::string, std::string>>& env) const {
  testsupport::ProgramSpec launch;
  launch.args.push_back(testsupport::FindProgram(program));
  launch.args.insert(launch.args.end(), args.begin(), args.end());
  launch.setEnv = {{"HOME", home_.path()},
                   {"GIMP2_DIRECTORY", profile_},
                   {"XDG_CONFIG_HOME", home_.file(".config")},
                   {"XDG_CACHE_HOME", home_.file(".cache")},
                   {"XDG_DATA_HOME", home_.file(".local/share")},
                   {"TESSIVAR_PREFS", prefs_.path()},
                   {"TMPDIR", scratch_.path()}};
  // A DISPLAY or SDL_VIDEODRIVER given in env ends up in both lists, so those callers need the
  // removal applied before the settings.
  launch.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  for (const auto& kv : env) launch.setEnv.push_back(kv);
  return launch;
}

// Each command gets a -b of its own and so a verdict of its own. The closing gimp-quit ends the
// process, which would otherwise stay open after the batch.
BatchResult GimpWorld::RunBatch(const std::vector<std::string>& commands,
                                const std::vector<std::pair<std::string, std::string>>& env) const {
  std::vector<std::string> args = {"-i", "-d", "-f"};
  for (const std::string& c : commands) {
    args.push_back("-b");
    args.push_back(c);
  }
  args.push_back("-b");
  args.push_back("(gimp-quit 0)");
  BatchResult result;
  result.run = testsupport::RunProgram(Launch("gimp-console", args, env));
  // All of stdout comes before stderr, so positions in the joined text show the order of events
  // only within one stream.
  result.output = result.run.out + result.run.err;
  CountVerdicts(&result);
  return result;
}

// Uses the same TESSIVAR_PREFS as Launch, which lets a run without levels repeat GIMP's last ones.
testsupport::ProgramResult GimpWorld::RunCli(const std::vector<std::string>& args) const {
  testsupport::ProgramSpec launch;
  launch.args.push_back(TESSIVAR_CLI_PATH);
  launch.args.insert(launch.args.end(), args.begin(), args.end());
  launch.setEnv = {{"TMPDIR", scratch_.path()}, {"TESSIVAR_PREFS", prefs_.path()}};
  launch.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return testsupport::RunProgram(launch);
}

// Needs output filled in first and replaces both counts. Callers that start GIMP through Launch
// call it themselves.
void CountVerdicts(BatchResult* result) {
  result->succeeded = Count(result->output, kStepSucceeded);
  result->failed = Count(result->output, kStepFailed);
}

}  // namespace gimptest
