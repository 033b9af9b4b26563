// The command line run as a user runs it, in a world of its own: private
// folders for the files, the scratch files and the shared preferences, so that
// what a run leaves behind can be seen and the user's own files are never touched.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/Fixtures.h"
#include "tests/support/Subprocess.h"

namespace testsupport {

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

struct CliWorld {
  TempDir files;
  TempDir scratch;
  TempDir prefs;

  // The program with these arguments, TMPDIR and TESSIVAR_PREFS set to the
  // world's folders.
  ProgramSpec Launch(std::initializer_list<std::string> args) const;
  ProgramSpec Launch(const std::vector<std::string>& args) const;
  ProgramResult Run(std::initializer_list<std::string> args) const { return RunProgram(Launch(args)); }
  ProgramResult Run(const std::vector<std::string>& args) const { return RunProgram(Launch(args)); }
  std::string file(const std::string& name) const { return files.file(name); }
  std::string prefsFile() const;  // the shared preferences file in the world's folder
};

}  // namespace testsupport
