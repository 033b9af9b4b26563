// The countdowns behind the test hooks: the nth allocation, write or read
// from the moment a hook is set fails, once or, as SQLite's faults can, from
// that point on.
#include "toolbox/core/FaultInjection.h"

#include "toolbox/core/FaultInjectionPrivate.h"

namespace {

struct FaultPoint {
  long countdown = 0;  // calls left before the failing one; 0: off
  bool failing = false;  // the point was reached and faults repeat
  long calls = 0;
};

FaultPoint gPoints[toolbox::kFaultKindCount];
bool gRepeat = false;

void Arm(toolbox::FaultKind kind, long n) {
  gPoints[kind].countdown = n > 0 ? n : 0;
  gPoints[kind].failing = false;
}

}  // namespace

namespace toolbox {

bool FaultFires(FaultKind kind) {
  FaultPoint& p = gPoints[kind];
  p.calls++;
  if (p.failing) return true;
  if (p.countdown == 0 || --p.countdown > 0) return false;
  p.failing = gRepeat;
  return true;
}

}  // namespace toolbox

extern "C" {

void TBFailAllocationAfter(long n) { Arm(toolbox::kFaultAllocation, n); }
void TBFailWriteAfter(long n) { Arm(toolbox::kFaultWrite, n); }
void TBFailReadAfter(long n) { Arm(toolbox::kFaultRead, n); }
void TBSetFaultsRepeat(bool repeat) {
  gRepeat = repeat;
  for (FaultPoint& p : gPoints) p.failing = p.failing && repeat;
}
long TBAllocationCalls(void) { return gPoints[toolbox::kFaultAllocation].calls; }
long TBWriteCalls(void) { return gPoints[toolbox::kFaultWrite].calls; }
long TBReadCalls(void) { return gPoints[toolbox::kFaultRead].calls; }

}  // extern "C"
