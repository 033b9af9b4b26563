// Private to the toolbox: one countdown per kind of fault that the test hooks
// of FaultInjection.h set, asked by every call that can fail that way.
#pragma once

namespace toolbox {

enum FaultKind { kFaultAllocation, kFaultWrite, kFaultRead, kFaultKindCount };

// Counts the call and says whether it is to fail: the nth call after the
// hook was set, and, while faults repeat, every call of that kind after it.
bool FaultFires(FaultKind kind);

}  // namespace toolbox
