// One input to one output, and a batch of them in worker processes.
#pragma once

#include <string>
#include <vector>

#include "host/cli/Options.h"

struct CliJob {
  std::string input;   // a path, or "-" for standard input
  std::string output;  // a path, or "-" for standard output
};

// Turns the files of the command line into jobs: INPUT OUTPUT, or inputs
// and a folder (--outdir, or an existing folder as the last argument).
// Returns -1 when there are jobs to run, or the exit code after a message.
int CliPlanJobs(const CliOptions& options, std::vector<CliJob>* jobs);

// Checks that the run has levels to use: given, in an action, from the
// dialog, or stored by an earlier run. Returns -1 to
// go on, or the exit code after a message.
int CliCheckRun(const CliOptions& options);

// Runs one job; returns its exit code.
int CliRunOne(const CliOptions& options, const CliJob& job);

// Runs the jobs in worker processes, options.jobs (or one per core) at
// once; returns the worst exit code.
int CliRunBatch(const CliOptions& options, const std::vector<CliJob>& jobs);
