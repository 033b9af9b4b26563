// The command line's habits as users of ImageMagick, netpbm and coreutils
// know them: help and version, sizes and geometries, pipes, batches into a
// folder, kept permissions and --no-clobber. Run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "tests/host/PnmTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Subprocess.h"

using namespace pnmtest;
using testsupport::CliWorld;
using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::ProgramResult;
using testsupport::ProgramSpec;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Runs the built program in a separate process and checks its exit code, its exact messages and
// the files it leaves. Most runs get a small grey ramp as input and fixed levels, so the same
// request made by two routes can be compared byte for byte. A CliWorld per test holds the input,
// output and scratch folders as well as the stored settings, and runs within one test share them.
// Exit code 0 stands for success, 2 for a refused or failed request, and 1 for output that cannot
// be written.
std::string GreyRamp(int width, int height) { return Pnm("P5", width, height, 255, Ramp(size_t(width) * height)); }

// The program under a shell, for what the test world cannot give it
// directly: standard input and output redirected.
ProgramResult RunInShell(const CliWorld& world, const std::string& script) {
  // Launched with no arguments to take over the test world's environment; the command itself is
  // replaced below.
  ProgramSpec launch = world.Launch(std::vector<std::string>{});
  // The argument after the script becomes $0 in the shell, so scripts start the program as "$0"
  // without quoting its path into the text. They use exec, which makes the exit code the program's
  // own.
  launch.args = {"/bin/sh", "-c", script, TESSIVAR_CLI_PATH};
  return testsupport::RunProgram(launch);
}

}  // namespace

TEST(CliConventions, HelpIsConventionalWithEverydayOptionsFirstAndDeveloperOptionsLast) {
  CliWorld world;
  // The last spelling gives the flag a value, which must act as the bare flag does.
  for (const char* flag : {"-h", "--help", "--help=1"}) {
    SCOPED_TRACE(flag);
    ProgramResult r = world.Run({flag});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(r.out.rfind("Usage: tessivar [OPTIONS] INPUT OUTPUT\n", 0), 0u) << r.out;
    // Each heading must lie beyond the one before. The leading newline in the search text ties it
    // to the start of a line, so the same word inside a sentence does not count.
    size_t last = 0;
    for (const char* heading : {"\nLevels:\n", "\nWhere the filter works:\n", "\nOutput:\n", "\nMessages:\n",
                                "\nDeveloper options:\n", "\nExamples:\n", "\nExit status:"}) {
      size_t at = r.out.find(heading);
      EXPECT_NE(at, std::string::npos) << heading;
      EXPECT_GT(at, last) << heading << " out of order";
      last = at;
    }
    // The rule of a run without levels is said, and the developer options come last.
    EXPECT_NE(r.out.find("\"repeat last filter\""), std::string::npos);
    EXPECT_GT(r.out.find("--plugin PATH"), r.out.find("\nDeveloper options:\n"));
    EXPECT_GT(r.out.find("--no-advance-state"), r.out.find("\nDeveloper options:\n"));
    std::istringstream lines(r.out);
    // At most 79 characters, so that no line wraps on a terminal 80 columns wide.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  }
}

TEST(CliConventions, FlagsTakeTheirValuesAsCli11DoesAndHelpOrVersionThatCannotBeWrittenExitOne) {
  CliWorld world;
  ProgramResult version = world.Run({"-V"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind(std::string("tessivar ") + HostVersion() + "\n", 0), 0u);

  WriteFileBytes(world.file("in.pgm"), GreyRamp(8, 6));
  // A flag given as --quiet=1 must not swallow the next argument, and the run must then be silent:
  // the levels line is gone from stderr as well.
  ProgramResult quiet = world.Run({"--quiet=1", "--levels", "100", world.file("in.pgm"), world.file("out.pgm")});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");

  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    // Every write to /dev/full fails with "no space left on device". Buffered text may meet that
    // error only when it is flushed, so the program has to check the stream after printing, not
    // just the print calls.
    ProgramResult full = RunInShell(world, std::string("exec \"$0\" ") + flag + " > /dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, "tessivar: cannot write to standard output\n");
  }
}

// The accepted rows cover a bare number, both cases of K, and the suffix forms M, MiB and KB. The
// refused ones cover a unit without a number, a sign, a fraction, an inner space and values too
// large to hold: 99999999999999999999 is above 2^64 - 1, which is 18446744073709551615.
TEST(CliConventions, SizesTakeTheUnitsOfCoreutils) {
  struct Case {
    const char* size;
    bool taken;
  } cases[] = {
      {"0", true},   {"4096", true},  {"64K", true}, {"64k", true},  {"1M", true},  {"1MiB", true},
      {"2G", true},  {"10KB", true},  {"1Q", false}, {"K", false},   {"-1", false}, {"1.5M", false},
      {"1 M", false}, {"99999999999999999999", false},
  };
  CliWorld world;
  WriteFileBytes(world.file("in.pgm"), GreyRamp(8, 6));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ProgramResult r =
        world.Run({"-q", "--memory-limit", c.size, "--levels", "100", world.file("in.pgm"), world.file("out.pgm")});
    // An accepted size has to carry the run through to the end, even a limit of 0; a refused one
    // is a usage error and exits 2.
    EXPECT_EQ(r.exitCode, c.taken ? 0 : 2) << r.err;
    if (!c.taken) {
      EXPECT_EQ(r.err.rfind(std::string("tessivar: --memory-limit takes a number of bytes"), 0), 0u) << r.err;
    }
  }
}

TEST(CliConventions, AReplacedOutputKeepsItsModeAndNoClobberKeepsTheFile) {
  CliWorld world;
  WriteFileBytes(world.file("in.pgm"), GreyRamp(8, 6));
  WriteFileBytes(world.file("out.pgm"), "earlier");
  // With the common umask of 022 a newly made file would get 0640 only by being given it, since
  // the default is 0644. The mode therefore shows whether the earlier file's permissions were
  // carried over.
  ASSERT_EQ(chmod(world.file("out.pgm").c_str(), 0640), 0);
  ProgramResult r = world.Run({"-q", "--levels", "100", world.file("in.pgm"), world.file("out.pgm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat(world.file("out.pgm").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(ReadFileBytes(world.file("out.pgm")), "earlier");

  WriteFileBytes(world.file("kept.pgm"), "earlier");
  for (const char* flag : {"-n", "--no-clobber"}) {
    SCOPED_TRACE(flag);
    ProgramResult kept = world.Run({flag, "--levels", "100", world.file("in.pgm"), world.file("kept.pgm")});
    EXPECT_EQ(kept.exitCode, 2);
    // The whole of stderr is compared, so the refusal comes without a levels line even though -q
    // is not given.
    EXPECT_EQ(kept.err, "tessivar: " + world.file("kept.pgm") + ": exists, and --no-clobber keeps it\n");
    EXPECT_EQ(ReadFileBytes(world.file("kept.pgm")), "earlier");
  }
  // With no file of that name there is nothing to keep, so -n changes nothing: the result equals
  // the one written over out.pgm from the same input and level.
  ProgramResult fresh = world.Run({"-n", "-q", "--levels", "100", world.file("in.pgm"), world.file("new.pgm")});
  EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_EQ(ReadFileBytes(world.file("new.pgm")), ReadFileBytes(world.file("out.pgm")));
}

TEST(CliConventions, StandardInputAndOutputAreDashWithTheTypeFromFormatOrTheInput) {
  CliWorld world;
  WriteFileBytes(world.file("in.pgm"), GreyRamp(16, 12));
  ProgramResult file = world.Run({"-q", "--levels", "100", world.file("in.pgm"), world.file("file.png")});
  ASSERT_EQ(file.exitCode, 0) << file.err;
  // An output called - has no extension to tell its type, so --format supplies it. The bytes must
  // equal those of the run that took PNG from the file name.
  ProgramResult piped = RunInShell(
      world, "exec \"$0\" -q --levels 100 --format png - - < " + world.file("in.pgm") + " > " + world.file("pipe.png"));
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(ReadFileBytes(world.file("pipe.png")), ReadFileBytes(world.file("file.png")));

  // Without --format the output keeps the input's type.
  ProgramResult same = RunInShell(
      world, "exec \"$0\" -q --levels 100 - - < " + world.file("in.pgm") + " > " + world.file("pipe.out"));
  ASSERT_EQ(same.exitCode, 0) << same.err;
  ProgramResult reference = world.Run({"-q", "--levels", "100", world.file("in.pgm"), world.file("file.pgm")});
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  EXPECT_EQ(ReadFileBytes(world.file("pipe.out")), ReadFileBytes(world.file("file.pgm")));
}

TEST(CliConventions, ManyFilesGoIntoAFolderUnderTheirOwnNamesAndTheWorstCodeIsTheBatchs) {
  CliWorld world;
  for (const char* name : {"a.pgm", "b.pgm", "c.pgm"}) WriteFileBytes(world.file(name), GreyRamp(20, 10));
  // The header declares 4 by 4 at one byte a pixel, 16 bytes, and only two follow.
  WriteFileBytes(world.file("bad.pgm"), "P5\n4 4\n255\nab");
  std::filesystem::create_directory(world.file("out"));
  std::filesystem::create_directory(world.file("one"));

  struct Case {
    const char* what;
    std::vector<std::string> options;
    // Empty means the folder goes in by --outdir, under the name dir; otherwise it is the last
    // argument.
    std::string folder;
    std::vector<std::string> written;
  } cases[] = {
      {"a folder as the last argument", {}, "out", {"a.pgm", "b.pgm", "c.pgm"}},
      {"--outdir with a suffix and a type", {"--suffix", "-c", "--format", "png"}, "", {"a-c.png", "b-c.png", "c-c.png"}},
      {"one worker", {"-j", "1"}, "one", {"a.pgm", "b.pgm", "c.pgm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = c.folder.empty() ? world.file("dir") : world.file(c.folder);
    // An existing folder makes this return false without throwing, so it serves the folders made
    // above as well as dir.
    std::filesystem::create_directory(folder);
    std::vector<std::string> args = {"--levels", "100"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The bad file comes second, so files after it show that the batch went on.
    for (const char* name : {"a.pgm", "bad.pgm", "b.pgm", "c.pgm"}) args.push_back(world.file(name));
    if (c.folder.empty()) args.insert(args.end(), {"--outdir", folder});
    else args.push_back(folder);
    ProgramResult r = world.Run(args);
    // The bad file is reported, the others go on, and the batch ends with
    // the worst code of its files.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(world.file("bad.pgm") + ": the pixel data is cut short"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tessivar: 1 of 4 files failed\n"), std::string::npos) << r.err;
    // The levels line, the same for every file, is said once.
    EXPECT_EQ(r.err.find("tessivar: levels 100 100 100 100\n"), r.err.rfind("tessivar: levels 100 100 100 100\n"));
    // The full listing is compared, which also rules out a partial file for the bad input and
    // temporary files left beside the results.
    EXPECT_EQ(FolderEntries(folder), c.written);
  }
  // Every worker's result is the one-file run's, byte for byte.
  ProgramResult single = world.Run({"-q", "--levels", "100", world.file("a.pgm"), world.file("single.pgm")});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  // The first folder was filled with the default number of workers and the next with one, so the
  // worker count must not affect the pixels.
  EXPECT_EQ(ReadFileBytes(world.file("out/a.pgm")), ReadFileBytes(world.file("single.pgm")));
  EXPECT_EQ(ReadFileBytes(world.file("one/a.pgm")), ReadFileBytes(world.file("single.pgm")));
  // Holds after the batches with the failing file too: no run may leave scratch files behind.
  EXPECT_TRUE(FolderEntries(world.scratch.path()).empty());
}

// Each request is refused with exit code 2 and an exact message. In the row with two inputs named
// a.pgm, the shared target sub/a.pgm is also the second input, so going ahead would overwrite a
// source picture.
TEST(CliConventions, AMissingOutputFolderTwoInputsOfOneNameOrABatchDialogAreRefused) {
  CliWorld world;
  WriteFileBytes(world.file("a.pgm"), GreyRamp(8, 6));
  std::filesystem::create_directory(world.file("sub"));
  WriteFileBytes(world.file("sub/a.pgm"), GreyRamp(8, 6));
  WriteFileBytes(world.file("b.pgm"), GreyRamp(8, 6));
  struct Case {
    std::vector<std::string> args;
    // Holds the message without the program's name, which the check below puts in front. Only some
    // rows end with the pointer to --help.
    std::string err;
  } cases[] = {
      {{world.file("a.pgm"), world.file("nowhere/")},
       world.file("nowhere/") + ": the output folder does not exist (make it first, or give INPUT OUTPUT)\n"},
      {{world.file("a.pgm"), world.file("sub/a.pgm"), world.file("sub")},
       "two inputs would both be written to " + world.file("sub") + "/a.pgm; give them different names or --suffix\n"
       "Try 'tessivar --help' for more information.\n"},
      {{"--dialog", world.file("a.pgm"), world.file("b.pgm"), "--outdir", world.file("sub")},
       "--dialog sets the levels on one image; run it on one file, then the batch without --dialog\n"
       "Try 'tessivar --help' for more information.\n"},
      {{"--format", "bmp", world.file("a.pgm"), world.file("b.bmp")},
       "--format bmp is not a type this program writes (png, tif, tiff, jpg, jpeg, pgm, ppm, pnm, pam)\n"
       "Try 'tessivar --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    // Valid levels go in front of every row, so the refusal cannot come from missing levels.
    std::vector<std::string> args = {"--levels", "100"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = world.Run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tessivar: " + c.err);
  }
}


// An event script only means anything with the dialog, so it brings the
// dialog with it: the script's level is the one used.
TEST(CliConventions, AnEventScriptImpliesTheDialog) {
  CliWorld world;
  WriteFileBytes(world.file("in.pgm"), GreyRamp(8, 6));
  WriteFileBytes(world.file("s.events"), "type 42\nkey return\n");
  ProgramResult r =
      world.Run({"--levels", "9", "--events", world.file("s.events"), world.file("in.pgm"), world.file("out.pgm")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A single 9 fills all four levels; the script types over the first and Return accepts, which
  // leaves 42 9 9 9.
  EXPECT_EQ(r.err, "tessivar: levels 42 9 9 9\n");
}

// --quality is JPEG's: a lower one makes a smaller file of the same photograph.
TEST(CliConventions, JpegQualityIsTakenAndCheckedAsANumberFromOneToAHundred) {
  CliWorld world;
  const std::string photo = std::string(TESSIVAR_SOURCE_DIR) + "/examples/chelsea.png";
  ProgramResult rough = world.Run({"-q", "--levels", "100", "--quality", "10", photo, world.file("rough.jpg")});
  ProgramResult fine = world.Run({"-q", "--levels", "100", "--quality", "100", photo, world.file("fine.jpg")});
  ASSERT_EQ(rough.exitCode, 0) << rough.err;
  ASSERT_EQ(fine.exitCode, 0) << fine.err;
  // Doubling the smaller size asks for a clear gap, at least a factor of two, and not a difference
  // of a few bytes.
  EXPECT_LT(ReadFileBytes(world.file("rough.jpg")).size() * 2, ReadFileBytes(world.file("fine.jpg")).size());
  // 0 and 101 lie just outside the range, "high" is no number, and 9.5 is a number but not a whole
  // one.
  for (const char* bad : {"0", "101", "high", "9.5"}) {
    SCOPED_TRACE(bad);
    ProgramResult r = world.Run({"--levels", "100", "--quality", bad, photo, world.file("bad.jpg")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, std::string("tessivar: --quality takes a JPEG quality from 1 to 100, not '") + bad +
                         "'\nTry 'tessivar --help' for more information.\n");
  }
}

// A display that cannot be reached is told in the program's own one line;
// the window system's libraries add nothing of their own to stderr.
TEST(CliConventions, ADialogWithoutAReachableDisplaySaysSoInOneLine) {
  CliWorld world;
  WriteFileBytes(world.file("in.pgm"), GreyRamp(8, 6));
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
  } cases[] = {
      {"an X display with no server", {{"DISPLAY", ":97"}}, {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"}},
      {"a Wayland display without XDG_RUNTIME_DIR", {{"WAYLAND_DISPLAY", "wayland-97"}}, {"XDG_RUNTIME_DIR", "DISPLAY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramSpec launch = world.Launch({"--dialog", "--levels", "9", world.file("in.pgm"), world.file("out.pgm")});
    // Added after the variables the test world sets, which the program still needs to find its
    // folders.
    launch.setEnv.insert(launch.setEnv.end(), c.set.begin(), c.set.end());
    // SDL's D-Bus start-up keeps a block it never frees, which is not ours.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Options in this variable are separated by colons and a later one wins, so leak detection
    // goes off while the caller's other settings stay.
    launch.setEnv.push_back({"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"});
    // Removes the other display variable of the session running the tests, so the program cannot
    // open a window on a real screen.
    launch.unsetEnv = c.unset;
    ProgramResult r = testsupport::RunProgram(launch);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("tessivar: no display for the threshold dialog", 0), 0u) << r.err;
    // One newline in all of stderr means no library message before or after the program's own.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}
