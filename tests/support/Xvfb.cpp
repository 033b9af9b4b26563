// Starting Xvfb on a display it chooses (it writes the number to a pipe) and
// running the X tools against it.
#include "tests/support/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace testsupport {

// Finds programs on the search path, starts a virtual X server and runs X tools against it. Start
// must succeed before Tool is used, since it learns the display number that each tool gets in its
// environment.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The comparison includes the end so that a trailing colon still yields its empty entry, which
  // stands for the current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool XvfbServer::Start(std::string* why) {
  std::string program = FindProgram("Xvfb");
  if (program.empty()) {
    *why = "Xvfb is not installed";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe";
    return false;
  }
  std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
  pid_ = fork();
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // Gives the pipe the fixed number 3 that -displayfd names below.
    dup2(fds[1], 3);
    execl(program.c_str(), program.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's writing end closed, a server that dies gives end of file rather than a wait
  // for the timeout.
  close(fds[1]);
  std::string number;
  // The 15 seconds apply to each byte anew, not to the whole number.
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    *why = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number;
  return true;
}

ProgramResult RunXTool(const std::string& display, std::vector<std::string> args) {
  // A tool that is not found leaves an empty path, so the child ends with exit code 127.
  args[0] = FindProgram(args[0]);
  ProgramSpec launch;
  launch.args = args;
  launch.setEnv = {{"DISPLAY", display}};
  return RunProgram(launch);
}

ProgramResult XvfbServer::Tool(std::vector<std::string> args) const { return RunXTool(display_, std::move(args)); }

}  // namespace testsupport
