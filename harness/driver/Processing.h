// The processing call: the one call of the phase machine that works on the
// whole acquired image.
#pragma once

#include "harness/rows/RowTransfer.h"
#include "harness/record/RunGlobals.h"

// Leaves the requested rectangles on the first row. On success the phase
// moves to the write-back; on failure the run ends with the code in result.
void _ProcessRun(RunGlobals* globals, const RunDims* dims, const PlaneGrouping* grouping);
