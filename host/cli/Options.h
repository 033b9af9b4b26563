// The command line's options as the user gave them, and the parser that
// reads them (CLI11), prints the help and the version.
#pragma once

#include <string>
#include <vector>

#include "host/cli/Region.h"

struct CliOptions {
  std::vector<std::string> files;  // INPUT OUTPUT, or INPUT... [DIR]
  // Levels and how they are chosen.
  bool hasLevels = false;
  std::vector<int32_t> levels;  // as given, one to four
  std::string actionFile;
  std::string recordFile;
  std::string prefsDir;
  bool dialog = false;
  std::string eventsFile;
  std::string snapshotFile;
  // Where the filter works.
  std::string maskFile;
  bool hasRect = false;
  CliArea rect;
  // Outputs.
  std::string outdir;
  std::string suffix;
  std::string format;  // an output type such as "png"; "" follows the output's name
  int quality = 0;     // JPEG quality 1 to 100; 0 for the writer's own
  bool strict = false;
  bool noClobber = false;
  int jobs = 0;  // 0: one per core for a batch
  // Messages.
  bool quiet = false;
  int verbose = 0;
  // Developer options.
  std::string plugin;
  bool noAdvanceState = false;
  bool hasMemoryLimit = false;
  long memoryLimit = 0;
};

enum CliExitCode {
  kExitSuccess = 0,
  kExitFilterFailed = 1,
  kExitBadUse = 2,  // arguments, input, output or module
  kExitCancelled = 130,
};

// Reads the arguments into options. Returns -1 when the run should go ahead,
// otherwise the exit code: 0 after --help or --version, 1 when they could not
// be written, 2 for a bad argument (reported on stderr).
int ParseCommandLine(int argc, char** argv, CliOptions* options);
