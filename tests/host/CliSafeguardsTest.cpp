// The command line beside the user's files: levels kept from an earlier run
// outside their limits are told, an action file that is a folder is named as
// one, and warnings of the shared preferences reach the user.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/host/PnmTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/PrefsFile.h"

namespace {

using testsupport::CliWorld;
using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

std::string Image() { return pnmtest::Pnm("P5", 4, 3, 255, pnmtest::Ramp(12)); }

TEST(CliSafeguards, StoredLevelsOutsideTheirLimitsAreToldOnceAndKept) {
  struct Case {
    const char* what;
    float stored[4];
    std::vector<std::string> ask;
    std::string err;
  } cases[] = {
      {"levels of -1 from another filter's slots",
       {9, -1, -1, -1},
       {},
       "tessivar: levels 9 -1 -1 -1\n"
       "tessivar: warning: levels 2, 3, 4 kept from an earlier run (-1 -1 -1) lie outside 0 to 255 and mark "
       "nothing; the levels used are listed above\n"},
      {"one level above 255",
       {1, 2, 3, 4000},
       {},
       "tessivar: levels 1 2 3 4000\n"
       "tessivar: warning: level 4 kept from an earlier run (4000) lies outside 0 to 255 and marks nothing; the levels used are listed above\n"},
      {"all within, as a first run's zeros are", {0, 0, 0, 255}, {}, "tessivar: levels 0 0 0 255\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    std::string prefs(testsupport::kWholePrefsFileSize, '\0');
    for (int i = 0; i < 4; i++) testsupport::SetPrefsSlotFloat(&prefs, testsupport::kPrefsLevelSlot + i, c.stored[i]);
    prefs[100 * 4] = 42;  // another filter's slot
    WriteFileBytes(world.prefsFile(), prefs);
    WriteFileBytes(world.file("in.pgm"), Image());
    std::vector<std::string> args = c.ask;
    args.insert(args.end(), {world.file("in.pgm"), world.file("out.pgm")});
    ProgramResult r = world.Run(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, c.err);
    const std::string after = ReadFileBytes(world.prefsFile());
    EXPECT_EQ(testsupport::PrefsSlotFloat(after, testsupport::kPrefsLevelSlot + 3), c.stored[3])
        << "the stored values stay what the file holds";
    EXPECT_EQ(after[100 * 4], 42);
  }
}

TEST(CliSafeguards, AnActionFileThatIsAFolderIsNamedAsOne) {
  CliWorld world;
  WriteFileBytes(world.file("in.pgm"), Image());
  std::filesystem::create_directory(world.file("action"));
  ProgramResult r = world.Run({"-q", "--action", world.file("action"), world.file("in.pgm"), world.file("out.pgm")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "tessivar: " + world.file("action") + ": is a folder, not an action file\n");
}

// The preferences that cannot be saved: the run's image stands (exit 0) and
// one warning says why.
TEST(CliSafeguards, APreferencesFileThatMayOnlyBeReadGivesItsLevelsAndOneWarning) {
  CliWorld world;
  std::string prefs(testsupport::kWholePrefsFileSize, '\0');
  for (int i = 0; i < 4; i++) testsupport::SetPrefsSlotFloat(&prefs, testsupport::kPrefsLevelSlot + i, float(10 * (i + 1)));
  WriteFileBytes(world.prefsFile(), prefs);
  ASSERT_EQ(chmod(world.prefsFile().c_str(), 0444), 0);
  WriteFileBytes(world.file("in.pgm"), Image());
  ProgramResult r = world.Run({world.file("in.pgm"), world.file("out.pgm")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err.rfind("tessivar: warning: the shared preferences file " + world.prefsFile() + " is not saved", 0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("tessivar: levels 10 20 30 40\n"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_EQ(ReadFileBytes(world.prefsFile()), prefs);
}

}  // namespace

namespace {

// Starts a run on a large image in scratch-file mode and waits until its
// scratch folder holds a file; false if the run ended first.
bool StartedWithScratchFiles(const CliWorld& world, testsupport::Program* program) {
  for (int i = 0; i < 20000; i++) {
    for (const std::string& name : testsupport::FolderEntries(world.scratch.path()))
      if (!testsupport::FolderEntries(world.scratch.file(name)).empty()) return true;
    siginfo_t info{};
    waitid(P_PID, id_t(program->pid()), &info, WEXITED | WNOHANG | WNOWAIT);
    if (info.si_pid != 0) return false;
    usleep(500);
  }
  return false;
}

}  // namespace

// SIGTERM and SIGHUP cancel as Ctrl-C does: 128 + the signal, nothing left
// beside the output or in the scratch folder. A run killed outright leaves its
// scratch folder only until the next run.
TEST(CliSafeguards, TerminationSignalsCancelCleanlyAndTheNextRunSweepsAKilledRunsLitter) {
  CliWorld world;
  const int side = 3000;
  WriteFileBytes(world.file("big.pgm"), pnmtest::Pnm("P5", side, side, 255, pnmtest::Ramp(size_t(side) * side)));
  const std::vector<std::string> args = {"-q", "--memory-limit", "0", "--levels", "50", world.file("big.pgm"),
                                         world.file("out.pgm")};
  for (int signal : {SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(signal);
    testsupport::Program program(world.Launch(args));
    ASSERT_TRUE(StartedWithScratchFiles(world, &program)) << "the run ended before it made its scratch files";
    kill(program.pid(), signal);
    ProgramResult r = program.Wait();
    EXPECT_EQ(testsupport::FolderEntries(world.files.path()), std::vector<std::string>{"big.pgm"});
    if (signal == SIGKILL) {
      EXPECT_EQ(r.signal, SIGKILL);
      ASSERT_EQ(testsupport::FolderEntries(world.scratch.path()).size(), 1u) << "a killed run cannot clean up";
    } else {
      EXPECT_EQ(r.exitCode, 128 + signal);
      EXPECT_EQ(r.err, "tessivar: cancelled; no output written\n");
      EXPECT_TRUE(testsupport::FolderEntries(world.scratch.path()).empty());
    }
  }
  WriteFileBytes(world.file("small.pgm"), Image());
  ProgramResult next = world.Run({"-q", "--levels", "50", world.file("small.pgm"), world.file("small-out.pgm")});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_TRUE(testsupport::FolderEntries(world.scratch.path()).empty()) << "the killed run's folder is swept";
}

namespace {

// A child that writes bytes into the pipe at path and then, when endless,
// zeros until the reader goes away.
pid_t FeedPipe(const std::string& path, const std::string& bytes, bool endless) {
  pid_t child = fork();
  if (child != 0) return child;
  signal(SIGPIPE, SIG_DFL);
  int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) _exit(1);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) _exit(0);
    done += size_t(n);
  }
  static const char zeros[65536] = {};
  while (endless && write(fd, zeros, sizeof zeros) > 0) {
  }
  _exit(0);
}

// Waits up to a minute for the program to end; unblocks it and fails if not.
ProgramResult WaitBounded(testsupport::Program* program, const std::string& fifo) {
  for (int i = 0; i < 60000; i++) {
    siginfo_t info{};
    waitid(P_PID, id_t(program->pid()), &info, WEXITED | WNOHANG | WNOWAIT);
    if (info.si_pid != 0) return program->Wait();
    usleep(1000);
  }
  ADD_FAILURE() << "the program did not end";
  int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  kill(program->pid(), SIGKILL);
  if (fd >= 0) close(fd);
  return program->Wait();
}

}  // namespace

// A pipe is read in bounded pieces: a PNM file up to what its header
// declares (an endless writer does not hold the run), other types up to
// --max-input.
TEST(CliSafeguards, APipeIsReadInBoundedPieces) {
  CliWorld world;
  const std::string fifo = world.file("in.pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    pid_t writer = FeedPipe(fifo, Image(), true);
    ProgramResult r = world.Run({"-q", "--levels", "5", fifo, world.file("out.pgm")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }
  {
    std::string png(4000, '\x07');
    png.replace(0, 8, "\x89PNG\r\n\x1a\n");
    pid_t writer = FeedPipe(fifo, png, false);
    ProgramResult r = world.Run({"-q", "--max-input", "1000", fifo, world.file("out.png")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tessivar: " + fifo + ": more than 1000 bytes from a pipe; give --max-input BYTES to read larger input\n");
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }
}

// A pipe that no one writes holds the run only until a signal comes.
TEST(CliSafeguards, ASignalEndsAReadBlockedOnAPipeWithNoWriter) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    CliWorld world;
    const std::string fifo = world.file("in.pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testsupport::Program program(world.Launch({"-q", "--levels", "50", fifo, world.file("out.pgm")}));
    // Blocked in the open of the pipe: its system call is openat (257 on
    // x86-64; elsewhere a moment's wait stands in).
    // Seen there twice 20 ms apart, so a library being opened at start-up
    // is not taken for it.
    int seen = 0;
    for (int i = 0; i < 2000 && seen < 2; i++) {
      std::string call = ReadFileBytes("/proc/" + std::to_string(program.pid()) + "/syscall");
      seen = call.rfind("257 ", 0) == 0 ? seen + 1 : 0;
      usleep(20000);
    }
    kill(program.pid(), signal);
    ProgramResult r = WaitBounded(&program, fifo);
    EXPECT_EQ(r.exitCode, 128 + signal);
    EXPECT_EQ(r.err, "tessivar: cancelled; no output written\n");
  }
}
