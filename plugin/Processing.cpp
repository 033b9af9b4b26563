// The processing call. For now the acquired image goes back unchanged.
#include "plugin/Processing.h"

void _ProcessRun(RunGlobals* globals, const RunDims*, const PlaneGrouping*) {
  globals->phase = kPhaseWritingBack;
}
