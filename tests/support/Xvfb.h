// A virtual X server for the tests that open real windows, and the X tools
// that look at it and drive it (xwininfo, xwd, xdotool).
#pragma once

#include <string>
#include <vector>

#include "tests/support/Subprocess.h"

namespace testsupport {

// The program's path from $PATH, or "" when it is not installed.
std::string FindProgram(const std::string& name);

// One of the X tools run against a display; args[0] is its name.
ProgramResult RunXTool(const std::string& display, std::vector<std::string> args);

// An Xvfb server with one screen, on a display number it picks itself, with
// no window manager; stopped when the object goes.
class XvfbServer {
 public:
  XvfbServer(int width, int height) : width_(width), height_(height) {}
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  // False with the reason when Xvfb is missing or does not start.
  bool Start(std::string* why);
  const std::string& display() const { return display_; }
  // One of the X tools run against this server; args[0] is its name.
  ProgramResult Tool(std::vector<std::string> args) const;

 private:
  int width_, height_;
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testsupport
