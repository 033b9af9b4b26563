// The command line: tessivar [OPTIONS] INPUT OUTPUT runs the filter module on
// an image file and writes the result; with several inputs and a folder it
// runs them as a batch in worker processes.
#include <unistd.h>

#include "host/Host.h"
#include "host/cli/Messages.h"
#include "host/cli/Options.h"
#include "host/cli/ProgressBar.h"
#include "host/cli/Run.h"
#include "toolbox/core/Folders.h"

namespace {

int Run(const CliOptions& options) {
  std::vector<CliJob> jobs;
  int code = CliPlanJobs(options, &jobs);
  if (code >= 0) return code;
  bool batch = jobs.size() > 1;
  // One dialog sets the levels of one image; a batch repeats them after.
  if (batch && options.dialog)
    return BadUsage("--dialog sets the levels on one image; run it on one file, then the batch without --dialog");
  // A batch says once that there are no levels to repeat.
  if (batch && (code = CliCheckRun(options)) >= 0) return code;
  if (!options.quiet && isatty(STDERR_FILENO)) CliProgressStart();
  code = batch ? CliRunBatch(options, jobs) : CliRunOne(options, jobs[0]);
  CliProgressEnd();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C is taken in hand for the whole program, not only during the run:
  // one pressed while the input is read cancels before the run, and one
  // pressed while the output is written lets the write finish whole, so the
  // program always ends through the cleanup below.
  HostInstallInterruptHandler();
  TBRemoveDeadScratchFolders();
  CliOptions options;
  int code = ParseCommandLine(argc, argv, &options);
  if (code < 0) {
    CliSetVerbosity(options.quiet, options.verbose);
    code = Run(options);
  }
  HostRemoveInterruptHandler();
  TBRemoveScratchFolder();
  return code;
}
