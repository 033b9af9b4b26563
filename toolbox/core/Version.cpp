/*
 * Hands out the TESSIVAR_VERSION text as a pointer, not a copy.
 */
#include "toolbox/core/Version.h"

const char* TBLibraryVersion(void) { return TESSIVAR_VERSION; }
