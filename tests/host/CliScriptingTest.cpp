// The command line's scripting: levels asked for and replayed from action
// files, the levels the filter recorded, warnings for levels it would not
// take, and input that is refused before anything runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/descriptor/Descriptor.h"
#include "host/imageio/ImageIO.h"
#include "tests/host/PnmTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/ExpectedMarking.h"
#include "tests/support/PrefsFile.h"
#include "tests/support/Scripting.h"

namespace {

using testsupport::CliWorld;
using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

std::string Photo() { return std::string(TESSIVAR_SOURCE_DIR) + "/tests/data/photos/coins.pgm"; }

HostAction ReadAction(const std::string& path) {
  HostAction action;
  std::string error;
  EXPECT_TRUE(HostReadActionFile(path, &action, &error)) << error;
  return action;
}

// The levels stored for the next run.
std::vector<int32_t> StoredLevels(const CliWorld& world) {
  const std::string file = ReadFileBytes(world.prefsFile());
  std::vector<int32_t> levels;
  for (int i = 0; i < 4; i++)
    levels.push_back(int32_t(testsupport::PrefsSlotFloat(file, testsupport::kPrefsLevelSlot + i)));
  return levels;
}

// The photo as the filter should mark it at these levels.
HostDocument ExpectedPhoto(const std::vector<int32_t>& levels) {
  HostDocument doc;
  std::string error;
  EXPECT_TRUE(ReadImageFile(Photo(), &doc, &error)) << error;
  return testsupport::ExpectedMarking(doc, {levels[0], levels[1], levels[2], levels[3]});
}

HostDocument ReadOutput(const std::string& path) {
  HostDocument doc;
  std::string error;
  EXPECT_TRUE(ReadImageFile(path, &doc, &error)) << error;
  return doc;
}

// A world whose last run used 10, 20, 30 and 40.
void RunEarlier(const CliWorld& world) {
  ProgramResult r = world.Run({"-q", "--levels", "10,20,30,40", Photo(), world.file("earlier.pgm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

TEST(CliScripting, ARecordedRunReplaysToTheSameImageAndTheSameRecord) {
  CliWorld world;
  ProgramResult recorded =
      world.Run({"-q", "--levels", "10,20,30,40", "--record", world.file("a.json"), Photo(), world.file("a.pgm")});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  HostAction action = ReadAction(world.file("a.json"));
  EXPECT_FALSE(action.dialog);
  ASSERT_EQ(action.descriptor.size(), 4u) << "four levels and nothing else";
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(action.descriptor[size_t(i)].key, testsupport::kLevelKeys[i]);
    EXPECT_EQ(action.descriptor[size_t(i)].type, typeInteger);
    EXPECT_EQ(action.descriptor[size_t(i)].integer, 10 * (i + 1));
  }

  // A fresh world, whose own defaults are 0: the levels come from the action.
  CliWorld other;
  ProgramResult replayed = other.Run(
      {"--action", world.file("a.json"), "--record", other.file("b.json"), Photo(), other.file("b.pgm")});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_EQ(replayed.err, "tessivar: levels 10 20 30 40\n");
  EXPECT_EQ(ReadFileBytes(other.file("b.pgm")), ReadFileBytes(world.file("a.pgm")));
  EXPECT_EQ(ReadFileBytes(other.file("b.json")), ReadFileBytes(world.file("a.json")));
  EXPECT_EQ(testsupport::FirstDifference(ReadOutput(other.file("b.pgm")), ExpectedPhoto({10, 20, 30, 40})), "");
}

TEST(CliScripting, ALevelOutsideItsLimitsKeepsItsDefaultAndIsWarnedAbout) {
  struct Case {
    const char* what;
    std::vector<std::string> ask;  // the options that ask for levels; "ACTION" is the action file's path
    std::string action;            // the action file, when one is used
    std::vector<int32_t> used;
    std::string err;
  } cases[] = {
      {"'Ctr2' replayed as 0, below its minimum of 1",
       {"--action", "ACTION"},
       R"({"dialog": false, "descriptor": [{"key": "Ctr1", "type": "integer", "value": 50},
           {"key": "Ctr2", "type": "integer", "value": 0}, {"key": "Ctr3", "type": "integer", "value": 150},
           {"key": "Ctr4", "type": "integer", "value": 200}]})",
       {50, 20, 150, 200},
       "tessivar: levels 50 20 150 200\n"
       "tessivar: warning: level 2 was asked as 0, which is outside its limits; the filter used 20\n"},
      {"every level at a limit", {"--levels", "255,1,2,3"}, "", {255, 1, 2, 3}, "tessivar: levels 255 1 2 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    RunEarlier(world);
    std::vector<std::string> args;
    for (const std::string& a : c.ask) args.push_back(a == "ACTION" ? world.file("action.json") : a);
    if (!c.action.empty()) WriteFileBytes(world.file("action.json"), c.action);
    args.insert(args.end(), {Photo(), world.file("out.pgm")});
    ProgramResult r = world.Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(testsupport::FirstDifference(ReadOutput(world.file("out.pgm")), ExpectedPhoto(c.used)), "");
    EXPECT_EQ(StoredLevels(world), c.used);
  }
}

TEST(CliScripting, AnActionWithKeysTheFilterDoesNotKnowRuns) {
  CliWorld world;
  RunEarlier(world);
  WriteFileBytes(world.file("action.json"), R"({"dialog": false, "descriptor": [
      {"key": "Zzzz", "type": "text", "value": "Café au lait"},
      {"key": "Scal", "type": "float", "value": 0.1},
      {"key": "Ctr3", "type": "integer", "value": 99},
      {"key": "Invt", "type": "boolean", "value": true},
      {"key": "unCd", "type": "enumerated", "enum": "UnTi", "value": 6},
      {"key": "Ctr1", "type": "float", "value": 64.0}]})");
  ProgramResult r = world.Run({"--action", world.file("action.json"), Photo(), world.file("out.pgm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A level given under another type than an integer is not taken either.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "tessivar: levels 10 20 99 40\n");
  EXPECT_EQ(testsupport::FirstDifference(ReadOutput(world.file("out.pgm")), ExpectedPhoto({10, 20, 99, 40})), "");
}

namespace {

// Waits until the named file in the watched folder is opened, or the child
// has ended, or a minute has passed. True when the file was opened.
bool WaitForOpen(int watch, const std::string& name, pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  alignas(inotify_event) char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p = {watch, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      ssize_t n = read(watch, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0 && name == e->name) return true;
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    siginfo_t info{};
    waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT);
    if (info.si_pid != 0) return false;
  }
  return false;
}

bool HasOpen(pid_t process, const std::string& path) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", ec)) {
    std::error_code gone;
    if (std::filesystem::read_symlink(fd.path(), gone) == path) return true;
  }
  return false;
}

}  // namespace

TEST(CliScripting, ACancelAfterTheLevelsAreReadStillRecordsThemAndSavesThePreferences) {
  CliWorld world;
  RunEarlier(world);
  const int side = 2000;
  WriteFileBytes(world.file("big.pgm"), pnmtest::Pnm("P5", side, side, 255, pnmtest::Ramp(size_t(side) * side)));

  // The filter holds the shared preferences open from the start of its
  // processing call, after every row is in, to its end, after it has
  // recorded its levels. A Ctrl-C that arrives while the file is open cancels
  // the run after the levels are taken: the child is stopped as soon as it
  // opens the file, and signalled only if it still has it open. A child that
  // was too quick for the watch runs to its end, and the run is tried again.
  const std::vector<std::string> args = {"--levels",           "10,20,30,40",          "--record",
                                         world.file("record.json"), world.file("big.pgm"), world.file("out.pgm")};
  ProgramResult r;
  bool caught = false;
  for (int attempt = 0; attempt < 20 && !caught; attempt++) {
    std::filesystem::remove(world.file("out.pgm"));
    std::filesystem::remove(world.file("record.json"));
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, world.prefs.path().c_str(), IN_OPEN), 0);
    testsupport::Program program(world.Launch(args));
    if (WaitForOpen(watch, "ZEPKpref", program.pid())) {
      kill(program.pid(), SIGSTOP);
      siginfo_t info{};
      waitid(P_PID, id_t(program.pid()), &info, WSTOPPED | WEXITED | WNOWAIT);
      caught = info.si_code == CLD_STOPPED && HasOpen(program.pid(), world.prefsFile());
      if (caught) kill(program.pid(), SIGINT);
      kill(program.pid(), SIGCONT);
    }
    close(watch);
    r = program.Wait();
  }
  ASSERT_TRUE(caught) << "the run never stopped with its preferences open";

  EXPECT_EQ(r.exitCode, 130);
  EXPECT_EQ(r.err, "tessivar: levels 10 20 30 40\ntessivar: cancelled; no output written\n");
  EXPECT_FALSE(FileExists(world.file("out.pgm")));
  EXPECT_EQ(testsupport::ActionLevels(ReadAction(world.file("record.json"))), (std::vector<int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(ReadFileBytes(world.prefsFile()).size(), testsupport::kWholePrefsFileSize);
  EXPECT_EQ(StoredLevels(world), (std::vector<int32_t>{10, 20, 30, 40}));
  EXPECT_TRUE(FolderEntries(world.scratch.path()).empty());
}

namespace {

// Runs the command line with args (an "ACTION" among them stands for the
// action file, written first when action is not empty) and checks that it was
// refused before anything ran (no output, no preferences, no scratch files)
// with a message of `lines` lines that begins with errStart.
void ExpectRefused(const std::vector<std::string>& args, const std::string& action, const std::string& errStart,
                   long lines) {
  CliWorld world;
  const std::string actionPath = world.file("action.json");
  if (!action.empty()) WriteFileBytes(actionPath, action);
  std::vector<std::string> full;
  for (const std::string& a : args) full.push_back(a == "ACTION" ? actionPath : a);
  full.insert(full.end(), {Photo(), world.file("out.pgm")});
  ProgramResult r = world.Run(full);

  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  std::string expected = errStart;
  for (size_t at; (at = expected.find("ACTION")) != std::string::npos;) expected.replace(at, 6, actionPath);
  EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), lines) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_FALSE(FileExists(world.file("out.pgm")));
  EXPECT_TRUE(FolderEntries(world.prefs.path()).empty()) << "the filter ran";
  EXPECT_TRUE(FolderEntries(world.scratch.path()).empty());
}

constexpr const char kTryHelp[] = "Try 'tessivar --help' for more information.\n";

}  // namespace

TEST(CliScripting, BadLevelsAreRefusedAsArgumentsBeforeAnythingRuns) {
  for (const char* levels : {"ten", "10,1.5", "10,,30", ",10", "10,", "", "99999999999"}) {
    SCOPED_TRACE(levels);
    ExpectRefused({std::string("--levels=") + levels}, "",
                  std::string("tessivar: --levels takes one to four whole numbers separated by commas, not '") +
                      levels + "'\n" + kTryHelp,
                  2);
  }
  {
    SCOPED_TRACE("more than four");
    ExpectRefused({"--levels", "1,2,3,4,5"}, "",
                  std::string("tessivar: --levels takes at most four levels, not 5\n") + kTryHelp, 2);
  }
  // A level outside its limits, given or repeated, is a bad argument too.
  struct Limits {
    const char* levels;
    const char* message;
  } limits[] = {
      {"-5,300,2,3", "level 1 is -5, outside its limits (0 to 255)"},
      {"10,300", "level 2 is 300, outside its limits (1 to 255)"},
      {"0,1,1", "level 3 is 1, outside its limits (2 to 255)"},
      {"128,0,0,0", "level 2 is 0, outside its limits (1 to 255)"},
      {"0", "level 2 would repeat the 0 of level 1, outside its limits (1 to 255); give all four levels"},
      {"100,2", "level 4 would repeat the 2 of level 2, outside its limits (3 to 255); give all four levels"},
  };
  for (const Limits& l : limits) {
    SCOPED_TRACE(l.levels);
    ExpectRefused({"--levels", l.levels}, "", std::string("tessivar: ") + l.message + "\n" + kTryHelp, 2);
  }
  {
    SCOPED_TRACE("levels and an action");
    ExpectRefused({"--levels", "10", "--action", "ACTION"}, R"({"dialog": false, "descriptor": []})",
                  std::string("tessivar: give either --levels or --action, not both\n") + kTryHelp, 2);
  }
}

TEST(CliScripting, BadActionFilesAndTheDialogAreRefusedInOneLineBeforeAnythingRuns) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string action;  // "" for no file
    std::string err;     // the start of the line
  } cases[] = {
      {"not JSON", {"--action", "ACTION"}, "{\"dialog\": false,", "tessivar: ACTION: not valid JSON"},
      {"a level that is text",
       {"--action", "ACTION"},
       R"({"dialog": false, "descriptor": [{"key": "Ctr1", "type": "integer", "value": "ten"}]})",
       "tessivar: ACTION: descriptor item 1"},
      {"a level that is not whole",
       {"--action", "ACTION"},
       R"({"dialog": false, "descriptor": [{"key": "Ctr1", "type": "integer", "value": 1.5}]})",
       "tessivar: ACTION: descriptor item 1"},
      {"a missing file", {"--action", "ACTION"}, "", "tessivar: ACTION: cannot open the action file"},
      {"the dialog asked for without a display",
       {"--dialog"},
       "",
       "tessivar: no display for the threshold dialog: leave out --dialog to run with the levels of --levels, "
       "--action or the last run, or give --events for a scripted dialog\n"},
      {"the dialog asked for beside levels without a display",
       {"--dialog", "--levels", "10,20,30,40"},
       "",
       "tessivar: no display for the threshold dialog: leave out --dialog"},
      {"an action that asks for the dialog without a display",
       {"--action", "ACTION"},
       R"({"dialog": true, "descriptor": [{"key": "Ctr1", "type": "integer", "value": 64}]})",
       "tessivar: no display for the threshold dialog the action file asks for: set its \"dialog\" to false"},
      {"a snapshot without the dialog", {"--snapshot", "s.png"}, "", "tessivar: --snapshot needs the dialog"},
      {"a snapshot that is no PNG",
       {"--dialog", "--events", "/dev/null", "--snapshot", "s.jpg"},
       "",
       "tessivar: --snapshot s.jpg: the snapshot is a PNG file"},
      {"a malformed event script", {"--events", "ACTION"}, "press 1\n", "tessivar: ACTION:1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.args, c.action, c.err, 1);
  }
}

// The record is written after the run; a place it cannot go is refused before
// anything runs, and it never replaces the image files.
TEST(CliScripting, ARecordThatCouldNotBeWrittenOrWouldReplaceAnImageIsRefusedBeforeAnythingRuns) {
  struct Case {
    const char* what;
    const char* record;  // IN and OUT stand for the image files
    const char* err;
  } cases[] = {
      {"in a missing folder", "nowhere/r.json", "/nowhere/r.json: the folder "},
      {"a folder", ".", ": is a folder"},
      {"the input", "IN", "names INPUT or OUTPUT"},
      {"the output, not made yet", "OUT", "names INPUT or OUTPUT"},
      {"the shared preferences file", "PREFS", "names the shared preferences file"},
      {"a file that is no action file", "NOTES", "exists and is not an action file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    const std::string input = world.file("in.pgm"), output = world.file("out.pgm");
    const std::string image = pnmtest::Pnm("P5", 4, 3, 255, pnmtest::Ramp(12));
    WriteFileBytes(input, image);
    WriteFileBytes(world.file("notes.txt"), "my notes\n");
    const std::string prefs(53248, '\x01');
    WriteFileBytes(world.prefsFile(), prefs);
    std::string record = c.record == std::string("IN")      ? input
                         : c.record == std::string("OUT")   ? output
                         : c.record == std::string("PREFS") ? world.prefsFile()
                         : c.record == std::string("NOTES") ? world.file("notes.txt")
                                                            : world.file(c.record);
    ProgramResult r = world.Run({"--levels", "10", "--record", record, input, output});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadFileBytes(input), image);
    EXPECT_FALSE(FileExists(output));
    EXPECT_EQ(ReadFileBytes(world.prefsFile()), prefs) << "the filter ran, or the record replaced the preferences";
    EXPECT_EQ(ReadFileBytes(world.file("notes.txt")), "my notes\n");
  }
}
