// Small wrappers of the host's scripting suites: whether they can be used,
// whether the host asks for the dialog, and closing a reader or a writer with
// the release of the descriptor the host holds.
#include "harness/settings/ScriptingBridge.h"
#include "toolbox/core/Memory.h"

namespace {

// The version of the parameter block this plug-in understands.
constexpr int16_t kDescriptorParametersVersion = 0;

bool HandleSuiteUsable(const HandleProcs* hProcs) {
  return hProcs && hProcs->handleProcsVersion == kCurrentHandleProcsVersion &&
         hProcs->numHandleProcs >= kCurrentHandleProcsCount && hProcs->newProc && hProcs->disposeProc &&
         hProcs->getSizeProc && hProcs->setSizeProc;
}

// The descriptor may come from the host's own allocator; its suite releases it
// when it offers one.
void ReleaseDescriptor(PIDescriptorParameters* procs, HandleProcs* hProcs) {
  if (!procs->descriptor) return;
  if (HandleSuiteUsable(hProcs))
    hProcs->disposeProc(procs->descriptor);
  else
    DisposeHandle(procs->descriptor);
  procs->descriptor = nullptr;
}

}  // namespace

Boolean HostDescriptorAvailable(PIDescriptorParameters* procs, Boolean* outNewerVersion) {
  if (outNewerVersion) *outNewerVersion = false;
  if (!procs || procs->descriptorParametersVersion < kDescriptorParametersVersion) return false;
  if (procs->descriptorParametersVersion > kDescriptorParametersVersion) {
    if (outNewerVersion) *outNewerVersion = true;
    return false;
  }
  const ReadDescriptorProcs* reader = procs->readDescriptorProcs;
  const WriteDescriptorProcs* writer = procs->writeDescriptorProcs;
  return reader && writer && reader->readDescriptorProcsVersion >= 0 &&
         reader->numReadDescriptorProcs >= kCurrentReadDescriptorProcsCount &&
         writer->writeDescriptorProcsVersion >= 0 &&
         writer->numWriteDescriptorProcs >= kCurrentWriteDescriptorProcsCount;
}

Boolean HostPlayDialog(PIDescriptorParameters* procs) { return procs->playInfo == plugInDialogDisplay; }

int32_t HostCloseReader(PIDescriptorParameters* procs, HandleProcs* hProcs, PIReadDescriptor* token) {
  OSErr result = procs->readDescriptorProcs->closeReadDescriptorProc(*token);
  ReleaseDescriptor(procs, hProcs);
  *token = nullptr;
  return result;
}

int32_t HostCloseWriter(PIDescriptorParameters* procs, HandleProcs* hProcs, PIWriteDescriptor* token) {
  ReleaseDescriptor(procs, hProcs);
  PIDescriptorHandle recorded = nullptr;
  procs->writeDescriptorProcs->closeWriteDescriptorProc(*token, &recorded);
  procs->descriptor = recorded;
  procs->recordInfo = 0;
  *token = nullptr;
  return 0;
}
