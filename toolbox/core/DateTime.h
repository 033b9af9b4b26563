// Date and time: the clock in seconds since the start of 1904, local time,
// and its text in the user's locale (LC_TIME), as the Toolbox utilities give
// them. Texts are length-prefixed and plain ASCII: a locale whose form is not
// ASCII (month names with accents, say) is replaced by the POSIX locale's.
#pragma once

#include "toolbox/core/MacTypes.h"

enum : int8_t {
  shortDate = 0,  // the locale's numeric date, "12/31/25" in the POSIX locale
  longDate = 1,   // "Wednesday, December 31, 2025"
  abbrevDate = 2, // "Wed, Dec 31, 2025"
};

extern "C" {

void GetDateTime(unsigned long* secs);
// intlHandle is not used: the forms come from the locale.
void DateString(unsigned long dateTime, int8_t longFlag, Str255 result, Handle intlHandle);
// The locale's time of day; without seconds when wantSeconds is false.
void TimeString(unsigned long dateTime, Boolean wantSeconds, Str255 result, Handle intlHandle);

// For tests: a fixed clock (0 goes back to the system clock) and a locale by
// name in place of the environment's (null goes back to it).
void TBSetDateTime(unsigned long secs);
void TBSetTimeLocale(const char* localeName);

}  // extern "C"
