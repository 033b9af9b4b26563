// The run driver: the phase machine behind the start and continue selectors.
// DoStart prepares a run and, when the host offers advanceState, drives it to
// the end; DoContinue acquires the filter rectangle row by row, processes it
// once and returns it row by row; _EndRun is the one way a run ends.
#pragma once

#include "harness/record/RunGlobals.h"

// Returns 0 or the code that ended the run (-108 without a row buffer, the
// code of advanceState, or the run's result).
int32_t DoStart(RunGlobals* globals);
// One step of the phase machine; returns the run's result so far.
int32_t DoContinue(RunGlobals* globals);

// Ends the run with `result` (0 when it ran to the end): the phase becomes
// finished, the run's images are released and the requested rectangles are
// emptied, so the host asks for nothing more.
void _EndRun(RunGlobals* globals, int16_t result);

// Releases whatever a run left behind (its images, the row buffer and the
// per-run handle); every pointer is cleared, so a second finish or a later
// start never frees twice.
void _ReleaseRun(RunGlobals* globals);
