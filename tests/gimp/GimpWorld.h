// GIMP run as a user runs it, in a world of its own: a private HOME and GIMP
// profile whose gimprc finds the installed plug-in beside GIMP's own, and
// private folders for the shared preferences and the scratch files, so no
// user setting is touched. Batches are Script-Fu commands for gimp-console.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/Fixtures.h"
#include "tests/support/Subprocess.h"
#include "tests/support/Xvfb.h"

namespace gimptest {

// A Script-Fu string literal.
std::string Quoted(const std::string& text);

struct BatchResult {
  testsupport::ProgramResult run;
  std::string output;  // stdout and stderr together
  // gimp-console exits 0 whatever its commands did: what each reported.
  int succeeded = 0;
  int failed = 0;
};

class GimpWorld {
 public:
  GimpWorld();
  std::string file(const std::string& name) const { return files_.file(name); }
  const std::string& prefs() const { return prefs_.path(); }
  // The environment of every GIMP this world starts (extra entries added).
  testsupport::ProgramSpec Launch(const std::string& program, const std::vector<std::string>& args,
                                  const std::vector<std::pair<std::string, std::string>>& env = {}) const;
  // gimp-console -i with each command as one batch step, then quits. Without
  // a DISPLAY in env, no window can open.
  BatchResult RunBatch(const std::vector<std::string>& commands,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) const;
  // The command line on the same preferences.
  testsupport::ProgramResult RunCli(const std::vector<std::string>& args) const;

 private:
  testsupport::TempDir files_;
  testsupport::TempDir home_;
  testsupport::TempDir prefs_;
  testsupport::TempDir scratch_;
  std::string profile_;
};

// Counts the batch steps' verdicts in gimp-console's output.
void CountVerdicts(BatchResult* result);

}  // namespace gimptest
