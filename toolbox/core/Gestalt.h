// Gestalt: what the system can tell about itself by selector, among them its
// version ('sysv'), and the calls that add or change answers.
#pragma once

#include "toolbox/core/MacTypes.h"

constexpr OSType gestaltSystemVersion = FourCC('s', 'y', 's', 'v');

constexpr OSErr gestaltUnknownErr = -5550;
constexpr OSErr gestaltUndefSelectorErr = -5551;
constexpr OSErr gestaltDupSelectorErr = -5552;

extern "C" {

// gestaltUndefSelectorErr, and *response 0, for a selector without an answer.
OSErr Gestalt(OSType selector, int32_t* response);
// gestaltDupSelectorErr when the selector already has an answer.
OSErr NewGestaltValue(OSType selector, int32_t newValue);
// gestaltUndefSelectorErr when it has none yet.
OSErr ReplaceGestaltValue(OSType selector, int32_t replacementValue);
// Adds or replaces.
OSErr SetGestaltValue(OSType selector, int32_t newValue);
OSErr DeleteGestaltValue(OSType selector);

}  // extern "C"
