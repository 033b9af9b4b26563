// The command line's messages on stderr, one line each, "tessivar: " first:
// errors and warnings always, the report of a run unless --quiet, details
// with --verbose.
#pragma once

#include <string>

void CliSetVerbosity(bool quiet, int verbose);
// An error or a warning: always shown.
void Complain(const std::string& message);
// What a run did (the levels it used): not with --quiet.
void Inform(const std::string& message);
// More of what a run did: only with --verbose.
void Detail(const std::string& message);
// A bad argument: the message and the hint to --help; returns the exit code 2.
int BadUsage(const std::string& message);
