// Running a program of the build as a child process, the way a user runs it,
// and collecting what it printed and how it ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ProgramSpec {
  std::vector<std::string> args;  // args[0] is the program's path
  // Changes to the child's copy of this process's environment.
  std::vector<std::pair<std::string, std::string>> setEnv;
  std::vector<std::string> unsetEnv;
  long fileSizeLimit = -1;  // RLIMIT_FSIZE for the child, in bytes; -1 leaves it
  std::string stderrPath;   // a file (a terminal, say) for stderr instead of a capture file
};

struct ProgramResult {
  int exitCode = -1;  // -1 when the child was ended by a signal
  int signal = 0;
  std::string out;
  std::string err;  // empty when stderr went to stderrPath
};

// Starts the child with stdout and stderr going to files of its own; Wait
// collects them.
class Program {
 public:
  explicit Program(const ProgramSpec& launch);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  pid_t pid() const { return pid_; }
  ProgramResult Wait();

 private:
  pid_t pid_ = -1;
  std::string outPath_;
  std::string errPath_;
};

ProgramResult RunProgram(const ProgramSpec& launch);

}  // namespace testsupport
