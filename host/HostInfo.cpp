// The host's version and the module built with it.
#include "host/Host.h"

const char* HostVersion(void) { return TESSIVAR_VERSION; }

const char* HostDefaultModuleName(void) { return TESSIVAR_DEFAULT_MODULE; }
