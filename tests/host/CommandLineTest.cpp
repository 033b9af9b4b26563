// The command line run as a user runs it: a child process, real files, the
// real module. Exit codes, messages, outputs, and what is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "tests/host/PnmTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Scripting.h"
#include "tests/support/Subprocess.h"
#include "toolbox/core/Folders.h"

using namespace pnmtest;
using testsupport::CliWorld;
using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::ProgramResult;
using testsupport::ProgramSpec;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

std::string GreyRamp(int width, int height) { return Pnm("P5", width, height, 255, Ramp(size_t(width) * height)); }

// A file size limit that stops an image of kLargeSide squared from being
// written whole, as a full disk would, while leaving room for the shared
// preferences file.
constexpr int kLargeSide = 300;
constexpr long kFileSizeLimit = 60000;

}  // namespace

TEST(CommandLine, HelpGoesToStdoutAndVersionNamesTheRelease) {
  CliWorld world;
  ProgramResult help = world.Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: tessivar [OPTIONS] INPUT OUTPUT\n", 0), 0u) << help.out;
  for (const char* option : {"--plugin PATH", "--no-advance-state", "--memory-limit SIZE", "-q, --quiet", "-h, --help", "-V, --version",
                             "--levels L1[,L2[,L3[,L4]]]", "--action FILE", "--record FILE", "--prefs-dir DIR"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(help.err, "");

  ProgramResult version = world.Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind(std::string("tessivar ") + HostVersion() + "\n", 0), 0u) << version.out;
  // The module's version comes from its own resource, the toolbox's from the library.
  EXPECT_NE(version.out.find("\nfilter module 0.1.0 ("), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("\ntoolbox library " + std::string(HostVersion()) + "\n"), std::string::npos)
      << version.out;
}

TEST(CommandLine, BadArgumentsExitWithTwoAndSayWhatWasWrong) {
  struct Case {
    std::initializer_list<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "tessivar: expected INPUT and OUTPUT\n"},
      {{"in.pgm"}, "tessivar: expected OUTPUT after INPUT\n"},
      {{"--frobnicate", "a.pgm", "b.pgm"}, "tessivar: unknown option '--frobnicate'\n"},
      {{"-x", "a.pgm", "b.pgm"}, "tessivar: unknown option '-x'\n"},
      {{"--memory-limit", "lots", "a.pgm", "b.pgm"}, "tessivar: --memory-limit takes a number of bytes (with K, M or G for KiB, MiB or GiB), not 'lots'\n"},
      {{"--memory-limit=-5", "a.pgm", "b.pgm"}, "tessivar: --memory-limit takes a number of bytes (with K, M or G for KiB, MiB or GiB), not '-5'\n"},
      {{"a.pgm", "b.pgm", "--plugin"}, "tessivar: option '--plugin' needs a value\n"},
  };
  CliWorld world;
  for (const Case& c : cases) {
    ProgramResult r = world.Run(c.args);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, std::string(c.message) + "Try 'tessivar --help' for more information.\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(CommandLine, UnusableInputOrOutputExitsWithTwoAndWritesNothing) {
  struct Case {
    const char* what;
    std::string input;  // file contents; empty for no input file
    const char* outputName;
    const char* message;
  } cases[] = {
      {"missing input", "", "out.pgm", "/in.pgm: cannot be opened: No such file or directory"},
      {"truncated input", Pnm("P5", 4, 4, 255, "abc"), "out.pgm", "/in.pgm: the pixel data is cut short"},
      {"not an image", "hello\n", "out.pgm", "/in.pgm: not an image file"},
      {"output same as input", GreyRamp(3, 2), "in.pgm", "OUTPUT is the same file as INPUT"},
      {"unknown output type", GreyRamp(3, 2), "out.bmp", "/out.bmp: unknown output type '.bmp'"},
      {"grey into PPM", GreyRamp(3, 2), "out.ppm", "/out.ppm: a PPM file holds RGB images"},
      {"missing output folder", GreyRamp(3, 2), "nowhere/out.pgm", "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    if (!c.input.empty()) WriteFileBytes(world.file("in.pgm"), c.input);
    ProgramResult r = world.Run({"--strict", "--levels", "9", world.file("in.pgm"), world.file(c.outputName)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("tessivar: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(FolderEntries(world.files.path()),
              c.input.empty() ? std::vector<std::string>{} : std::vector<std::string>{"in.pgm"});
    if (!c.input.empty()) {
      EXPECT_EQ(ReadFileBytes(world.file("in.pgm")), c.input);
    }
    EXPECT_TRUE(FolderEntries(world.scratch.path()).empty());
  }
}

// Names and damaged bytes are quoted in messages; a control character among
// them must neither break the line nor reach the terminal as it is.
TEST(CommandLine, ControlCharactersInAMessageArePrintedEscaped) {
  CliWorld world;
  const std::string input = world.file("in\n\x1b[2J.pgm");
  ProgramResult missing = world.Run({"--levels", "9", input, world.file("out.pgm")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("/in\\x0A\\x1B[2J.pgm: cannot be opened"), std::string::npos) << missing.err;
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;

  WriteFileBytes(world.file("in.pgm"), GreyRamp(3, 2));
  WriteFileBytes(world.file("events.txt"), "click 1 2\nbeep\x07\x1b]0;x\x07\n");
  ProgramResult script = world.Run({"--events", world.file("events.txt"), world.file("in.pgm"), world.file("out.pgm")});
  EXPECT_EQ(script.exitCode, 2);
  EXPECT_NE(script.err.find("'beep\\x07\\x1B]0;x\\x07' is not a command"), std::string::npos) << script.err;
  EXPECT_EQ(script.err.find('\x1b'), std::string::npos) << script.err;
  EXPECT_EQ(std::count(script.err.begin(), script.err.end(), '\n'), 1) << script.err;
}

TEST(CommandLine, AModuleThatCannotBeLoadedExitsWithTwo) {
  CliWorld world;
  WriteFileBytes(world.file("in.pgm"), GreyRamp(3, 2));
  WriteFileBytes(world.file("text.so"), "not a module\n");
  std::string toolbox = std::filesystem::path(TESSIVAR_MODULE_PATH).parent_path() / "libtessivar-toolbox.so";
  struct Case {
    std::string module;
    std::string message;
  } cases[] = {
      {world.file("absent.so"), "absent.so: cannot open shared object file"},
      {world.file("text.so"), "text.so: "},
      {toolbox, "undefined symbol: PluginMain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    ProgramResult r = world.Run({"--levels", "9", "--plugin", c.module, world.file("in.pgm"), world.file("out.pgm")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("tessivar: cannot load the filter module: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(world.file("out.pgm")));
  }
}

TEST(CommandLine, CtrlCWhileTheInputIsReadCancelsWithoutOutput) {
  CliWorld world;
  std::string fifo = world.file("in.pgm");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testsupport::Program program(world.Launch({"--levels", "9", fifo, world.file("out.pgm")}));
  // The pipe opens for writing once the program has opened it for reading,
  // which it does only after it has taken charge of Ctrl-C. Without blocking,
  // so that a program that never gets there fails the test instead of
  // hanging it.
  int fd = -1;
  while (fd < 0) {
    fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
      ASSERT_EQ(errno, ENXIO);
      siginfo_t info{};
      waitid(P_PID, id_t(program.pid()), &info, WEXITED | WNOHANG | WNOWAIT);
      ASSERT_EQ(info.si_pid, 0) << "the program ended before reading its input";
      usleep(1000);
    }
  }
  fcntl(fd, F_SETFL, 0);
  kill(program.pid(), SIGINT);
  std::string head = "P5\n4 4\n255\n";
  ASSERT_EQ(write(fd, head.data(), head.size()), ssize_t(head.size()));
  close(fd);
  ProgramResult r = program.Wait();
  EXPECT_EQ(r.exitCode, 130);
  EXPECT_EQ(r.err, "tessivar: cancelled; no output written\n");
  EXPECT_EQ(FolderEntries(world.files.path()), std::vector<std::string>{"in.pgm"});
}

namespace {

// Levels that mark every test image here, given to the library and the
// command line alike.
const std::vector<int32_t> kDrivingLevels = {40, 90, 150, 220};
constexpr const char kDrivingLevelsArgument[] = "40,90,150,220";
constexpr const char kDrivingLevelsReport[] = "tessivar: levels 40 90 150 220\n";

// What the host library makes of the file with the same module and levels,
// in this process: the result every way of running the command line must match.
std::string LibraryResult(const std::string& input, const std::string& output, const std::string& prefs) {
  TBSetPreferencesFolder(prefs.c_str());
  HostDocument doc;
  std::string error;
  EXPECT_TRUE(ReadImageFile(input, &doc, &error)) << error;
  const std::vector<uint8_t> original = doc.samples;
  HostModule* module = HostLoadModule(TESSIVAR_MODULE_PATH, &error);
  EXPECT_NE(module, nullptr) << error;
  if (!module) return "";
  HostRunOptions options;
  std::vector<int32_t> recorded;
  EXPECT_EQ(testsupport::RunSilently(module, &doc, options, nullptr, kDrivingLevels, &recorded), noErr);
  EXPECT_EQ(recorded, kDrivingLevels);
  EXPECT_NE(doc.samples, original) << "the levels mark nothing in this image";
  HostUnloadModule(module);
  TBRemoveScratchFolder();
  TBSetPreferencesFolder(nullptr);
  EXPECT_TRUE(WriteImageFile(output, doc, &error)) << error;
  return ReadFileBytes(output);
}

std::string DeepRgb(int width, int height) {
  // File samples that are exact images of host samples, so the file's own
  // rounding plays no part.
  std::vector<int> values;
  for (int i = 0; i < width * height * 3; i++) values.push_back(FileSampleFromHost16(uint16_t(i * 1031 % 32769)));
  return Pnm("P6", width, height, 65535, Samples16(values));
}

}  // namespace

TEST(CommandLine, EveryWayOfDrivingTheRunWritesTheSameImage) {
  struct Image {
    const char* input;
    const char* output;
    std::string bytes;
  } images[] = {
      {"grey.pgm", "out.pgm", GreyRamp(23, 17)},
      {"colour.ppm", "out.ppm", Pnm("P6", 19, 11, 255, Ramp(19 * 11 * 3))},
      {"deep.ppm", "out.pnm", DeepRgb(13, 9)},
  };
  std::initializer_list<std::string> variants[] = {
      {}, {"--no-advance-state"}, {"--memory-limit", "0"}, {"-q", "--no-advance-state", "--memory-limit", "0"}};
  for (const Image& image : images) {
    SCOPED_TRACE(image.input);
    CliWorld world;
    WriteFileBytes(world.file(image.input), image.bytes);
    TempDir reference;
    std::string expected = LibraryResult(world.file(image.input), reference.file(image.output), world.prefs.path());
    // The result keeps the input's type, size and depth.
    EXPECT_EQ(expected.size(), image.bytes.size());
    EXPECT_EQ(expected.substr(0, 2), image.bytes.substr(0, 2));

    for (const auto& variant : variants) {
      ProgramSpec launch = world.Launch(variant);
      SCOPED_TRACE(launch.args.size() > 1 ? launch.args[1] : "defaults");
      launch.args.insert(launch.args.end(), {"--levels", kDrivingLevelsArgument});
      launch.args.push_back(world.file(image.input));
      launch.args.push_back(world.file(image.output));
      ProgramResult r = testsupport::RunProgram(launch);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      const bool quiet = std::find(variant.begin(), variant.end(), "-q") != variant.end();
      EXPECT_EQ(r.err, quiet ? "" : kDrivingLevelsReport);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(ReadFileBytes(world.file(image.output)), expected);
      EXPECT_EQ(ReadFileBytes(world.file(image.input)), image.bytes);
      EXPECT_EQ(FolderEntries(world.files.path()).size(), 2u);
      EXPECT_TRUE(FolderEntries(world.scratch.path()).empty());
      std::filesystem::remove(world.file(image.output));
    }
  }
}

TEST(CommandLine, AFilterFailureExitsWithOneNamingTheCodeAndLeavesNothing) {
  struct Case {
    const char* what;
    bool scratchImpossible;
    long fileSizeLimit;
    const char* message;
  } cases[] = {
      // The image store's scratch files cannot be made.
      {"no scratch folder", true, -1, "tessivar: the filter failed: -"},
      // They are made, and then the disk fills up.
      {"disk full", false, kFileSizeLimit, "tessivar: the filter failed: -34 (disk full)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    WriteFileBytes(world.file("in.pgm"), GreyRamp(kLargeSide, kLargeSide));
    ProgramSpec launch = world.Launch({"--levels", "9", "--memory-limit", "0", world.file("in.pgm"), world.file("out.pgm")});
    if (c.scratchImpossible) launch.setEnv[0].second = world.file("in.pgm") + "/scratch";
    launch.fileSizeLimit = c.fileSizeLimit;
    ProgramResult r = testsupport::RunProgram(launch);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" ("), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(FolderEntries(world.files.path()), std::vector<std::string>{"in.pgm"});
    EXPECT_TRUE(FolderEntries(world.scratch.path()).empty());
  }
}

TEST(CommandLine, AnOutputThatCannotBeWrittenWholeLeavesNoFile) {
  CliWorld world;
  WriteFileBytes(world.file("in.pgm"), GreyRamp(kLargeSide, kLargeSide));
  WriteFileBytes(world.file("out.pgm"), "previous");
  ProgramSpec launch = world.Launch({"--levels", "9", world.file("in.pgm"), world.file("out.pgm")});
  launch.fileSizeLimit = kFileSizeLimit;
  ProgramResult r = testsupport::RunProgram(launch);
  EXPECT_EQ(r.exitCode, 2);
  // The run itself went through: the filter's levels come first.
  EXPECT_EQ(r.err,
            "tessivar: levels 9 9 9 9\ntessivar: " + world.file("out.pgm") + ": writing failed: File too large\n");
  EXPECT_EQ(ReadFileBytes(world.file("out.pgm")), "previous");
  EXPECT_EQ(FolderEntries(world.files.path()), (std::vector<std::string>{"in.pgm", "out.pgm"}));
  EXPECT_TRUE(FolderEntries(world.scratch.path()).empty());
}

constexpr int kTerminalColumns = 50;

TEST(CommandLine, OneProgressBarForTheWholeRunFitsTheTerminalUnlessQuiet) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "not quiet");
    CliWorld world;
    // A PNG tall enough that reading and writing it take many rows.
    HostDocument tall;
    ASSERT_TRUE(HostInitDocument(&tall, 40, 400, 1, plugInModeGrayScale, 8));
    for (size_t i = 0; i < tall.samples.size(); i++) tall.samples[i] = uint8_t(i * 13 / 7);
    std::string error;
    ASSERT_TRUE(WriteImageFile(world.file("in.png"), tall, &error)) << error;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string terminal = ptsname(master);
    // Kept open here too, so the terminal's output stays readable after the
    // program has gone.
    int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct winsize size {};
    size.ws_col = kTerminalColumns;
    size.ws_row = 24;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);

    ProgramSpec launch = quiet ? world.Launch({"-q", "--levels", "9", world.file("in.png"), world.file("out.png")})
                             : world.Launch({"--levels", "9", world.file("in.png"), world.file("out.png")});
    launch.stderrPath = terminal;
    ProgramResult r = testsupport::RunProgram(launch);
    EXPECT_EQ(r.exitCode, 0);

    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string shown;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) shown.append(buffer, size_t(n));
    close(slave);
    close(master);
    // Quiet leaves only errors and warnings; otherwise the levels line is the
    // only other output, and the terminal ends its line with \r\n.
    const std::string levels = "tessivar: levels 9 9 9 9\r\n";
    if (quiet) {
      EXPECT_EQ(shown, "");
      continue;
    }
    // One bar for the whole run: reading, filtering and writing; every
    // drawing fits the terminal's 50 columns and the percentage never falls.
    EXPECT_NE(shown.find("\r\033[K" + levels), std::string::npos) << shown;
    int last = -1, drawings = 0;
    bool reading = false, writing = false;  // a drawing within the read's share (0-40%) and the write's (60-100%)
    for (size_t at = shown.find("\rtessivar: ["); at != std::string::npos; at = shown.find("\rtessivar: [", at + 1)) {
      size_t end = shown.find("\033[K", at);
      ASSERT_NE(end, std::string::npos) << shown;
      const std::string bar = shown.substr(at + 1, end - at - 1);
      EXPECT_LT(bar.size(), size_t(kTerminalColumns)) << bar;
      int percent = std::atoi(bar.c_str() + bar.rfind(' ') + 1);
      EXPECT_GE(percent, last) << shown;
      last = percent;
      drawings++;
      reading = reading || (percent > 0 && percent < 40);
      writing = writing || (percent > 60 && percent < 100);
    }
    EXPECT_GE(drawings, 3) << shown;
    EXPECT_TRUE(reading) << "the bar stands still while the input is read: " << shown;
    EXPECT_TRUE(writing) << "the bar stands still while the output is written: " << shown;
    EXPECT_EQ(last, 100) << shown;
    // The line is cleared at the end, so later messages start clean.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
  }
}
