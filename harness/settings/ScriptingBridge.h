// The exchange of the settings block with the host's action scripting: replay
// of recorded values before processing, recording after it.
#pragma once

#include "harness/record/RunGlobals.h"
#include "harness/settings/SPBlock.h"

// True: run without the dialog. False: show it.
Boolean _ReadScriptParamFromPS(RunGlobals* globals, SPBlock* block);
// Always 0.
int32_t _WriteScriptParamToPS(RunGlobals* globals, SPBlock* block);

Boolean HostDescriptorAvailable(PIDescriptorParameters* procs, Boolean* outNewerVersion);
Boolean HostPlayDialog(PIDescriptorParameters* procs);
int32_t HostCloseReader(PIDescriptorParameters* procs, HandleProcs* hProcs, PIReadDescriptor* token);
int32_t HostCloseWriter(PIDescriptorParameters* procs, HandleProcs* hProcs, PIWriteDescriptor* token);
