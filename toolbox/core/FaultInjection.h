// Failure injection for tests: the toolbox can refuse an allocation or fail a
// write on purpose, so that the plug-in's failure paths are driven for real.
#pragma once

extern "C" {

// Refuse the nth Memory Manager allocation from now on (1 = the next one);
// 0 turns the hook off. Fires once.
void TBFailAllocationAfter(long n);
// Make the nth FSWrite from now fail with dskFulErr (1 = the next one); 0 off.
void TBFailWriteAfter(long n);

// Blocks and handles currently outstanding, for leak checks in tests.
long TBLiveBlockCount(void);

}  // extern "C"
