// Child processes for the tests that run the command line.
#include "tests/support/Subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/Fixtures.h"

// Starts a child program with its output captured in temporary files and collects the files and
// the exit status once it ends. The constructor prepares everything that allocates memory, then
// forks; Wait reaps the child, and the destructor kills one that was not waited for and removes
// the files.
extern char** environ;

namespace testsupport {

namespace {

std::string TempOutputPath(const char* what) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessivar-child-XXXXXX").string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error(std::string("mkstemp failed for ") + what);
  // Only the descriptor is closed; the empty file stays, so the child can open it without O_CREAT.
  close(fd);
  return pattern;
}

std::vector<std::string> ChildEnvironment(const ProgramSpec& launch) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& kv : launch.setEnv) replaced |= kv.first == name;
    for (const auto& u : launch.unsetEnv) replaced |= u == name;
    if (!replaced) env.push_back(entry);
  }
  // Added after the inherited entries were filtered, so a name in both setEnv and unsetEnv ends up
  // set.
  for (const auto& kv : launch.setEnv) env.push_back(kv.first + "=" + kv.second);
  return env;
}

}  // namespace

Program::Program(const ProgramSpec& launch) {
  outPath_ = TempOutputPath("stdout");
  errPath_ = TempOutputPath("stderr");
  std::vector<std::string> env = ChildEnvironment(launch);
  // These arrays point into launch.args and env, which outlive the fork, and execve needs the null
  // at the end of each.
  std::vector<char*> argv, envp;
  for (const auto& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath_.c_str(), O_WRONLY | O_TRUNC);
    int err = launch.stderrPath.empty() ? open(errPath_.c_str(), O_WRONLY | O_TRUNC)
                                      : open(launch.stderrPath.c_str(), O_WRONLY | O_NOCTTY);
    // _exit skips the exit handlers and buffered output copied from the parent; the caller sees
    // exit code 127.
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Zero is a real limit. Both the limit and the ignored signal carry over into the new program.
    if (launch.fileSizeLimit >= 0) {
      struct rlimit limit = {rlim_t(launch.fileSizeLimit), rlim_t(launch.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      // Past the limit a write then fails with EFBIG instead of ending the child.
      signal(SIGXFSZ, SIG_IGN);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

Program::~Program() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(outPath_.c_str());
  unlink(errPath_.c_str());
}

ProgramResult Program::Wait() {
  ProgramResult result;
  int status = 0;
  // A signal to the test process can interrupt the wait, which is then simply repeated.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Once reaped, the number may belong to another process, so the destructor must not signal it.
  pid_ = -1;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadFileBytes(outPath_);
  result.err = ReadFileBytes(errPath_);
  return result;
}

ProgramResult RunProgram(const ProgramSpec& launch) {
  Program program(launch);
  return program.Wait();
}

}  // namespace testsupport
