// The toolbox library's own release, for a host's --version.
#pragma once

extern "C" {

// "0.1.0": the release the library was built as.
const char* TBLibraryVersion(void);

}  // extern "C"
