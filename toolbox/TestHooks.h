// Settings and failure injection for the toolbox, so that the plug-in's
// failure paths can be driven for real.
#pragma once

#include "toolbox/MacTypes.h"

extern "C" {

// Cap on the temporary memory handed out at once; 0 refuses every temporary
// block. A negative value removes the cap.
void TBSetTempMemoryLimit(long bytes);
long TBTempMemoryInUse(void);
// TempNewHandle calls so far, granted or refused.
long TBTempMemoryRequests(void);

// Refuse the nth Memory Manager allocation from now on (1 = the next one);
// 0 turns the hook off. Fires once.
void TBFailAllocationAfter(long n);
// Make the nth FSWrite from now fail with dskFulErr (1 = the next one); 0 off.
void TBFailWriteAfter(long n);

// Blocks and handles currently outstanding, for leak checks in tests.
long TBLiveBlockCount(void);

}  // extern "C"
