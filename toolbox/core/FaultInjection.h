// Failure injection for tests: the toolbox can refuse an allocation or fail a
// write or a read on purpose, so that the plug-in's failure paths are driven
// for real.
#pragma once

extern "C" {

// Refuse the nth Memory Manager allocation from now on (1 = the next one);
// 0 turns the hook off. Fires once, or from then on while faults repeat.
void TBFailAllocationAfter(long n);
// Make the nth FSWrite from now fail with dskFulErr (1 = the next one); 0 off.
void TBFailWriteAfter(long n);
// Make the nth FSRead from now fail with ioErr, transferring nothing; 0 off.
void TBFailReadAfter(long n);
// true: once a hook has fired, every later call of its kind fails too, as a
// full disk or exhausted memory stays so.
void TBSetFaultsRepeat(bool repeat);
// Calls so far of each kind that a hook can make fail, for sweeps that try
// every one of them in turn.
long TBAllocationCalls(void);
long TBWriteCalls(void);
long TBReadCalls(void);

// Blocks and handles currently outstanding, for leak checks in tests.
long TBLiveBlockCount(void);

}  // extern "C"
