// A filter's own resources (its dialog, the key-name table), compiled into
// the module from the filter's resource sources, and the call that opens them
// as the module's resource file.
#pragma once

#include "toolbox/core/Resources.h"

// Written by the resource compiler at build time.
extern const TBResourceEntry kPluginResources[];
extern const size_t kPluginResourceCount;

// Opens the module's resources the first time and makes them the current
// resource file every time; returns the file's reference number, or -1 when
// the set could not be opened.
int16_t _OpenPluginResources(void);
