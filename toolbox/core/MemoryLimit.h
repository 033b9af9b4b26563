// The cap on the temporary memory the toolbox hands out at once: the hosts'
// --memory-limit sets it, and a filter whose images do not fit in it keeps
// them in scratch files instead.
#pragma once

extern "C" {

// 0 refuses every temporary block; a negative value removes the cap.
void TBSetTempMemoryLimit(long bytes);
long TBTempMemoryInUse(void);
// TempNewHandle calls so far, granted or refused.
long TBTempMemoryRequests(void);

}  // extern "C"
